// Fakes of the run's platform layer: a console that plays a script of replies
// and records what it shows, and a file system held in memory.
#ifndef PRG2ZARVO_TESTS_SUPPORT_FAKES_H_
#define PRG2ZARVO_TESTS_SUPPORT_FAKES_H_

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"

namespace prg2zarvo::test_support {

// Plays `replies` one per ReadReply and then reports the end of the input.
// The transcript holds what the run wrote, with line breaks as "\r\n", each
// reply echoed as the real console echoes it, and "<clear>" and "<key>" where
// the screen was cleared and a key was waited for.
class ScriptedConsole : public Console {
 public:
  explicit ScriptedConsole(std::vector<std::string> replies, bool redirected = true)
      : replies_(std::move(replies)), redirected_(redirected) {}

  void ClearScreen() override { transcript_ += "<clear>"; }
  void Write(std::string_view text) override { transcript_ += text; }
  void WriteLineBreak() override { transcript_ += "\r\n"; }
  bool ReadReply(std::size_t limit, std::string& reply) override;
  bool Redirected() override { return redirected_; }
  void WaitForKey() override { transcript_ += "<key>"; }
  SystemError WriteError() const override { return write_error_; }

  // Makes WriteError() report `error`, as a console whose output is gone.
  void set_write_error(SystemError error) { write_error_ = error; }

  const std::string& transcript() const { return transcript_; }
  // The limits the run asked for, one per ReadReply.
  const std::vector<std::size_t>& limits() const { return limits_; }

 private:
  std::vector<std::string> replies_;
  std::size_t next_ = 0;
  bool redirected_;
  std::string transcript_;
  std::vector<std::size_t> limits_;
  SystemError write_error_;
};

// Files in memory. Paths are plain keys; a directory is missing when it is
// listed in missing_directories.
class MemoryFileSystem : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenForReading(const std::string& path, SystemError* error) override;
  std::unique_ptr<OutputFile> OpenForWriting(const std::string& path, const InputFile& source,
                                             SystemError* error) override;
  bool DirectoryOfPathExists(const std::string& path) override;
  // The one path of `files` equal to PATH but for the case of ASCII letters.
  std::string FindIgnoringCase(const std::string& path) override;

  // Contents by path; output files appear here when opened.
  std::map<std::string, std::string> files;
  // Opening one of these paths fails with the error given.
  std::map<std::string, SystemError> open_errors;
  std::set<std::string> missing_directories;
  // Bytes an output file takes before a write fails with a full disk.
  std::size_t disk_room = static_cast<std::size_t>(-1);
  // Every open in order: "read PATH", "write PATH"; and "close PATH" for each close.
  std::vector<std::string> log;
};

}  // namespace prg2zarvo::test_support

#endif  // PRG2ZARVO_TESTS_SUPPORT_FAKES_H_
