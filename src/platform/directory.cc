// What directories do alike on every platform, over the platform's own
// file functions.
#include "platform/directory.h"

#include "platform/file.h"

namespace prg2zarvo {

SystemError OpenSubdirectory(const File& directory, const std::string& name, File* subdirectory) {
  return OpenFileIn(directory, name, FileAccess::kDirectory, Links::kNotFollowed, subdirectory);
}

}  // namespace prg2zarvo
