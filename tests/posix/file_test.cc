#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/directory.h"
#include "platform/temporary_file.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::ReadFile;
using test_support::ScratchDirectory;
using test_support::WriteFile;

std::vector<std::string> Names(const std::string& directory) {
  File opened;
  EXPECT_FALSE(OpenFile(directory, FileAccess::kDirectory, &opened));
  std::vector<DirectoryEntry> entries;
  EXPECT_FALSE(ListDirectory(opened, &entries));
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : entries) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Files, ReadSmallFileKeepsToItsBound) {
  ScratchDirectory scratch;
  ASSERT_TRUE(WriteFile(scratch.Path("ten"), "0123456789"));
  std::string text;
  EXPECT_FALSE(ReadSmallFile(scratch.Path("ten"), 10, &text));
  EXPECT_EQ(text, "0123456789");
  EXPECT_EQ(ReadSmallFile(scratch.Path("ten"), 9, &text).kind(), ErrorKind::kTooLarge);
  EXPECT_EQ(ReadSmallFile(scratch.Path("none"), 9, &text).kind(), ErrorKind::kNotFound);
  EXPECT_EQ(ReadSmallFile(scratch.path(), 9, &text).kind(), ErrorKind::kIsDirectory);
}

TEST(Files, OneFileHasOneIdWhateverTheName) {
  ScratchDirectory scratch;
  ASSERT_TRUE(WriteFile(scratch.Path("a"), "x"));
  ASSERT_TRUE(WriteFile(scratch.Path("b"), "x"));
  ASSERT_EQ(::link(scratch.Path("a").c_str(), scratch.Path("hard").c_str()), 0);
  ASSERT_EQ(::symlink("a", scratch.Path("soft").c_str()), 0);
  auto id_of = [&](const std::string& name) {
    FileInfo info;
    EXPECT_FALSE(PathInfo(scratch.Path(name), Links::kFollow, &info));
    return info.id;
  };
  EXPECT_EQ(id_of("hard"), id_of("a"));
  EXPECT_EQ(id_of("soft"), id_of("a"));
  EXPECT_NE(id_of("b"), id_of("a"));
  File file;
  ASSERT_FALSE(OpenFile(scratch.Path("soft"), FileAccess::kRead, &file));
  FileInfo info;
  ASSERT_FALSE(file.Info(&info));
  EXPECT_EQ(info.id, id_of("a"));
  EXPECT_EQ(info.kind, FileKind::kRegular);
  ASSERT_FALSE(PathInfo(scratch.Path("soft"), Links::kNotFollowed, &info));
  EXPECT_EQ(info.kind, FileKind::kSymbolicLink);
}

TEST(TemporaryFile, ReplacesItsTargetOnlyWhenCommitted) {
  ScratchDirectory scratch;
  const std::string target = scratch.Path("x.pgm");
  ASSERT_TRUE(WriteFile(target, "old"));
  {
    TemporaryFile temporary;
    ASSERT_FALSE(temporary.Create(target));
    ASSERT_TRUE(temporary.file().Write("new", 3));
    const std::vector<std::string> names = Names(scratch.path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind(".prg2zarvo-tmp-", 0), 0u) << names[0];
    EXPECT_EQ(names[0].size(), 21u) << names[0];
    EXPECT_EQ(ReadFile(target), "old");
    ASSERT_FALSE(temporary.Commit(0640));
  }
  EXPECT_EQ(ReadFile(target), "new");
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(scratch.path()), std::vector<std::string>{"x.pgm"});

  // Discarded, or dropped before its commit, it leaves the target as it was.
  for (bool discard : {true, false}) {
    TemporaryFile temporary;
    ASSERT_FALSE(temporary.Create(target));
    ASSERT_TRUE(temporary.file().Write("lost", 4));
    if (discard) temporary.Discard();
  }
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(Names(scratch.path()), std::vector<std::string>{"x.pgm"});
}

TEST(CodePageDecoder, DecodesUpToWhatTheCodePageHasNot) {
  using Stop = CodePageDecoder::Stop;
  const struct {
    const char* code_page;
    std::string text;
    std::size_t decoded;
    std::string utf8;
    Stop stop;
  } kCases[] = {
      {"CP437", "a\x80\xe1\xb0", 4, "a\xC3\x87\xC3\x9F\xE2\x96\x91", Stop::kEnd},  // aÇß░
      {"CP437", "", 0, "", Stop::kEnd},
      {"ASCII",
       "ab\x80"
       "c",
       2, "ab", Stop::kInvalid},
      {"UTF-8", "\xC3\xA4\xC3", 2, "\xC3\xA4", Stop::kIncomplete},
      {"NO-SUCH-CODE-PAGE", "a", 0, "", Stop::kInvalid},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code_page);
    CodePageDecoder decoder(c.code_page);
    std::string out = "kept ";
    Stop stop = Stop::kEnd;
    EXPECT_EQ(decoder.DecodeSome(c.text, out, &stop), c.decoded);
    EXPECT_EQ(out, "kept " + c.utf8);
    EXPECT_EQ(stop, c.stop);
  }
  EXPECT_FALSE(CodePageDecoder("NO-SUCH-CODE-PAGE").available());
  // Each text starts afresh after one that failed.
  CodePageDecoder utf8("UTF-8");
  std::string out;
  Stop stop;
  utf8.DecodeSome("\xE2\x82", out, &stop);
  EXPECT_EQ(utf8.DecodeSome("\xAC", out, &stop), 0u);
  EXPECT_EQ(stop, Stop::kInvalid);
}

}  // namespace
}  // namespace prg2zarvo
