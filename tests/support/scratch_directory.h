// Files for tests on the real file system: a scratch directory that is
// removed with everything in it, and plain reads and writes of whole files.
#ifndef PRG2ZARVO_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_
#define PRG2ZARVO_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace prg2zarvo::test_support {

// A fresh directory, removed with everything in it when the object dies.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  // `name` inside the directory.
  std::string Path(std::string_view name) const;
  // The bytes of `name` inside the directory with the directory's own path
  // written as "ROOT" wherever it stands, for comparing files that name
  // where they were made (a SARIF report's base); "<missing>" when it cannot
  // be read.
  std::string ContentsWithoutRoot(std::string_view name) const;

 private:
  std::string path_;
};

// Writes `bytes` to `path`, replacing it. False on failure.
bool WriteFile(const std::string& path, std::string_view bytes);
// Writes `bytes` to `path`, creating the directories on the way; a failure
// fails the test.
void WriteTree(const std::string& path, std::string_view bytes);
// The bytes of `path`, nullopt when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path);
// The bytes of `path`; "<missing>" when it cannot be read.
std::string Contents(const std::string& path);
// True when something (of any type, also a dangling symbolic link) is at `path`.
bool PathExists(const std::string& path);
// Every entry below `root` (relative paths, sorted), symbolic links included
// but not followed.
std::vector<std::string> ListTree(const std::string& root);
// The names the platform's own directory listing gives for `directory`,
// sorted; a failure to open or list it fails the test.
std::vector<std::string> ListedNames(const std::string& directory);

}  // namespace prg2zarvo::test_support

#endif  // PRG2ZARVO_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_
