// The interactive run of prg2zarvo.exe with redirected input, on the real
// conditions Windows makes: missing files and folders, a folder where a
// file belongs, a read-only output, files held open without sharing, an
// output that is the source under another name, a long reply.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "interactive/dialogue.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::PathExists;
using test_support::ReadFile;
using test_support::RunPrg2zarvo;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WriteFile;

// Decodes a UTF-8 path for the wide Win32 calls.
std::wstring Wide(const std::string& path) { return std::filesystem::u8path(path).wstring(); }

// What a redirected console shows up to and including the echoed reply.
std::string Dialogue(const std::string& reply) {
  // A successful run prints exactly this and nothing after it, so tests compare the whole output
  // with it. A failing run adds its report behind it.
  return "dBASE III/Clipper To Zarvo Conversion Utility\r\n" + std::string(kCreditsLine) +
         "\r\nMay 19 1988\r\n \r\n" + std::string(kPrompt) + reply + "\r\n";
}

// A file held open by this process with the sharing `share` allows others.
class HeldFile {
 public:
  // A share of 0 refuses other opens for reading or writing until the handle is closed.
  // OPEN_ALWAYS creates a missing file, so a mistyped path gives a new empty file and not a
  // failure; tests check held() before relying on the handle.
  HeldFile(const std::string& path, DWORD share)
      : handle_(::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldFile() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  // A copy would close the same handle a second time.
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// Gives each test a scratch directory of its own and runs the program there, so that replies can
// be relative names such as "out" and reports repeat them in that form.
class WindowsRun : public ::testing::Test {
 protected:
  // No arguments are passed, which makes the run interactive; the reply and a newline are its
  // whole input.
  RunResult Run(const std::string& reply) { return RunPrg2zarvo({}, dir_.path(), reply + "\n"); }

  // The run ended with the error report `message` and exit status 1.
  static void ExpectReport(const RunResult& result, const std::string& reply,
                           const std::string& message) {
    // Reports go to standard output after an empty line, and standard error stays empty even on
    // failure.
    EXPECT_EQ(result.out, Dialogue(reply) + "\r\n" + message + "\r\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 1);
  }

  std::string Path(const std::string& name) const { return dir_.Path(name); }
  bool MakeDirectory(const std::string& name) const {
    return ::CreateDirectoryW(Wide(Path(name)).c_str(), nullptr) != 0;
  }

  ScratchDirectory dir_;
};

TEST_F(WindowsRun, ConvertsAndReplacesTheOutput) {
  // The second name has a blank and a non-ASCII letter, which must pass through the reply, the
  // echo and both file names unchanged.
  const std::string names[] = {"Main", "with blank/M\xC3\x84IN"};
  ASSERT_TRUE(MakeDirectory("with blank"));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(WriteFile(Path(name + ".prg"), "x = 1\r\n\r\n    y = 2\r\n"));
    // These 38 bytes are more than the 20 of the new output, so a tail left from the old contents
    // would show in the comparison below.
    ASSERT_TRUE(WriteFile(Path(name + ".pgm"), "former contents, longer than the new\r\n"));
    const RunResult result = Run(name);
    EXPECT_EQ(result.out, Dialogue(name));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(ReadFile(Path(name + ".pgm")), "x = 1\r\n\r\n    y = 2\r\n");
  }
}

// 255 characters and a path longer than MAX_PATH below the scratch folder.
TEST_F(WindowsRun, ReplyIsCutAt255Characters) {
  const std::string directory(200, 'd');
  const std::string name(54, 'n');
  ASSERT_TRUE(MakeDirectory(directory));
  ASSERT_TRUE(WriteFile(Path(directory + "/" + name + ".prg"), "x = 1\r\n"));
  // 200 + 1 + 54 characters make exactly 255, so "IGNORED" starts at character 256 and is dropped.
  // Both the echo and the file that is opened show the cut reply.
  const std::string reply = directory + "/" + name;
  const RunResult result = Run(reply + "IGNORED");
  EXPECT_EQ(result.out, Dialogue(reply));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(ReadFile(Path(reply + ".pgm")), "x = 1\r\n");
}

// The setup puts a file where "file/x" needs a folder, a folder where "dir" needs its source, and
// a folder where "out" needs its output. A missing last name reports a file not found, but a
// missing or unusable folder before it reports a path not found.
TEST_F(WindowsRun, FailuresOnRealConditions) {
  ASSERT_TRUE(WriteFile(Path("file"), "not a folder"));
  ASSERT_TRUE(WriteFile(Path("out.prg"), "x = 1\r\n"));
  ASSERT_TRUE(MakeDirectory("out.pgm"));
  ASSERT_TRUE(MakeDirectory("dir.prg"));
  const struct {
    const char* reply;
    const char* message;
  } kCases[] = {
      {"missing", "File not found while opening missing.prg"},
      {"nodir/x", "Path not found while opening nodir/x.prg"},
      {"nodir/deeper/x", "Path not found while opening nodir/deeper/x.prg"},
      {"file/x", "Path not found while opening file/x.prg"},
      {"dir", "Path/File access error while opening dir.prg"},
      {"out", "Path/File access error while opening out.pgm"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.reply);
    ExpectReport(Run(c.reply), c.reply, c.message);
  }
  // The source of "dir" could not be opened, and a run that fails there must not leave an output
  // behind.
  EXPECT_FALSE(PathExists(Path("dir.pgm")));
}

TEST_F(WindowsRun, ReadOnlyOutputIsRefusedAndKept) {
  ASSERT_TRUE(WriteFile(Path("ro.prg"), "x = 1\r\n"));
  ASSERT_TRUE(WriteFile(Path("ro.pgm"), "kept\r\n"));
  // The attribute is set after the contents are written, since a read-only file could no longer be
  // opened for writing.
  ASSERT_TRUE(::SetFileAttributesW(Wide(Path("ro.pgm")).c_str(), FILE_ATTRIBUTE_READONLY));
  ExpectReport(Run("ro"), "ro", "Path/File access error while opening ro.pgm");
  EXPECT_EQ(ReadFile(Path("ro.pgm")), "kept\r\n");
  ::SetFileAttributesW(Wide(Path("ro.pgm")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsRun, FilesHeldWithoutSharing) {
  ASSERT_TRUE(WriteFile(Path("src.prg"), "x = 1\r\n"));
  ASSERT_TRUE(WriteFile(Path("out.prg"), "x = 1\r\n"));
  ASSERT_TRUE(WriteFile(Path("out.pgm"), "kept\r\n"));
  {
    // The handle lives until the end of this block, so the file stays held for the whole run. A
    // sharing conflict reads "Permission denied", unlike the access error for a read-only file or
    // a folder.
    HeldFile source(Path("src.prg"), 0);
    ASSERT_TRUE(source.held());
    ExpectReport(Run("src"), "src", "Permission denied while opening src.prg");
  }
  {
    HeldFile output(Path("out.pgm"), 0);
    ASSERT_TRUE(output.held());
    ExpectReport(Run("out"), "out", "Permission denied while opening out.pgm");
  }
  EXPECT_EQ(ReadFile(Path("out.pgm")), "kept\r\n");
  // With the handle closed the same conversion succeeds, so only the holding made it fail.
  EXPECT_EQ(Run("out").exit_status, 0);
}

TEST_F(WindowsRun, OutputThatIsTheSourceIsRefused) {
  ASSERT_TRUE(WriteFile(Path("x.prg"), "x = 1\r\n"));
  // The hard link makes x.pgm and x.prg two names of one file; opening the output for replacement
  // would destroy the source, whose bytes are checked at the end.
  ASSERT_TRUE(::CreateHardLinkW(Wide(Path("x.pgm")).c_str(), Wide(Path("x.prg")).c_str(), nullptr));
  ExpectReport(Run("x"), "x", "Path/File access error while opening x.pgm");
  EXPECT_EQ(ReadFile(Path("x.prg")), "x = 1\r\n");
}

}  // namespace
}  // namespace prg2zarvo
