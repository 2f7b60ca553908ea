// The directory a TemporaryFile's names are made in, as each platform
// reaches it, with the calls that the work every platform shares
// (platform/temporary_file.cc) makes there. For the platforms'
// implementations of TemporaryFile only.
#ifndef PRG2ZARVO_PLATFORM_TEMPORARY_FILE_PLACE_H_
#define PRG2ZARVO_PLATFORM_TEMPORARY_FILE_PLACE_H_

#include <cstdint>
#include <string>

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/system_error.h"
#include "platform/temporary_file.h"

namespace prg2zarvo {

class TemporaryFile::Place {
 public:
  virtual ~Place() = default;

  // Which directory it is; `*id` is left as it was where the place cannot
  // tell (a root reached by its path).
  virtual SystemError Id(FileId* id) const = 0;
  // Registers the file NAME will be, for TARGET, with the files removed
  // when a signal stops the process, before it exists, so that a signal
  // arriving in between still finds it; returns its key (see Unregister).
  virtual std::uint64_t Register(const RootedPath& target, const std::string& name) const = 0;
  // Creates NAME, a new file for reading and writing that is reached
  // through no link, into `*file`, and takes its lock. `*taken` with the
  // platform's error for an existing name when NAME is there already, or a
  // sweep removed the file before its lock was taken.
  virtual SystemError CreateHeld(const std::string& name, File* file, bool* taken) const = 0;
  // Renames FROM over TO.
  virtual SystemError Replace(const std::string& from, const std::string& to) const = 0;
  // Renames FROM to TO unless something by that name is there: then
  // `*taken`, and FROM keeps its name.
  virtual SystemError RenameUnlessTaken(const std::string& from, const std::string& to,
                                        bool* taken) const = 0;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_TEMPORARY_FILE_PLACE_H_
