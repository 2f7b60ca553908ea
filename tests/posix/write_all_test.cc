// Every writer of the program writes through the one write-all of the
// platform layer, and so handles a write that takes nothing in one way.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "batch/core/spill.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/temporary_file.h"
#include "support/scratch_directory.h"
#include "support/zero_writes.h"

namespace prg2zarvo {
namespace {

using test_support::ScratchDirectory;
using test_support::ZeroByteWrites;

TEST(WriteAll, AWriteThatTakesNothingIsAFullDiskAtOnce) {
  ScratchDirectory scratch;
  const std::string target = scratch.Path("x.pgm");
  const std::string source_path = scratch.Path("x.prg");
  ASSERT_TRUE(test_support::WriteFile(source_path, "x = 1\r\n"));
  // Each opens its file (which writes nothing), writes "abc" and returns
  // why that failed, no error when it did not.
  const struct {
    const char* writer;
    std::function<SystemError()> write;
  } kWriters[] = {
      {"file",
       [&] {
         File file;
         const SystemError error = OpenFile(target, FileAccess::kWriteFromStart, &file);
         if (error) return error;
         return file.Write("abc", 3) ? SystemError() : file.error();
       }},
      {"temporary file",
       [&] {
         TemporaryFile temporary;
         const SystemError error = temporary.Create(target);
         if (error) return error;
         return temporary.file().Write("abc", 3) ? SystemError() : temporary.file().error();
       }},
      {"spill buffer",
       [] {
         SpillBuffer buffer(1);
         return buffer.Append("abc") ? SystemError() : buffer.error();
       }},
      {"interactive output",
       [&] {
         const std::unique_ptr<FileSystem> files = MakeSystemFileSystem();
         SystemError error;
         const std::unique_ptr<InputFile> source = files->OpenForReading(source_path, &error);
         if (!source) return error;
         const std::unique_ptr<OutputFile> output = files->OpenForWriting(target, *source, &error);
         if (!output) return error;
         return output->Write("abc", 3) ? SystemError() : output->error();
       }},
  };
  for (const auto& c : kWriters) {
    SCOPED_TRACE(c.writer);
    ZeroByteWrites zero;
    const SystemError error = c.write();
    EXPECT_EQ(error.kind(), ErrorKind::kDiskFull) << ErrorText(error);
    // Asked once: a write that took nothing would take nothing again.
    EXPECT_EQ(zero.calls(), 1);
  }
}

}  // namespace
}  // namespace prg2zarvo
