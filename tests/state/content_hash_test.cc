#include "state/content_hash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/manifest.h"

namespace prg2zarvo {
namespace {

TEST(ContentHash, MatchesPublishedXxh64Values) {
  const struct {
    std::string input;
    std::uint64_t hash;
  } kCases[] = {
      {"", 0xEF46DB3751D8E999ULL},
      {"a", 0xD24EC4F1A98C6E5BULL},
      {"abc", 0x44BC2CF5AD770999ULL},
      {"Nobody inspects the spammish repetition", 0xFBCEA83C8A378BF1ULL},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(HashBytes(c.input), c.hash);
  }
}

// The hash is computed piece by piece as the writer flushes; any split of
// the same bytes must give the hash of the whole.
TEST(ContentHash, PiecesGiveTheHashOfTheWhole) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7 + 3);
  const std::uint64_t whole = HashBytes(bytes);
  for (std::size_t piece : {1u, 3u, 31u, 32u, 33u, 64u, 999u}) {
    SCOPED_TRACE(piece);
    ContentHash hash;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      hash.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    EXPECT_EQ(hash.Digest(), whole);
  }
  std::uint64_t parsed = 0;
  EXPECT_TRUE(ParseHashHex(HashHex(whole), &parsed));
  EXPECT_EQ(parsed, whole);
  EXPECT_FALSE(ParseHashHex("0123456789ABCDEF", &parsed));
}

// A backslash in a file's name, which only POSIX file systems let a name
// hold.
#ifdef _WIN32
constexpr char kBackslashName[] = "a b.pgm";
#else
constexpr char kBackslashName[] = "a b\\c.pgm";
#endif

TEST(Manifest, RoundTripsNamesWithAwkwardCharacters) {
  Manifest manifest;
  manifest.Record("MAIN.pgm", 1);
  manifest.Record(kBackslashName, 0xFFFFFFFFFFFFFFFFULL);
  manifest.Record("new\nline\r.pgm", 42, true);
  Manifest read;
  ASSERT_EQ(read.Parse(manifest.Serialize()), "");
  EXPECT_EQ(read.Find("MAIN.pgm"), std::optional<std::uint64_t>(1));
  EXPECT_EQ(read.Find(kBackslashName), std::optional<std::uint64_t>(0xFFFFFFFFFFFFFFFFULL));
  EXPECT_EQ(read.Find("new\nline\r.pgm"), std::optional<std::uint64_t>(42));
  EXPECT_EQ(read.Find("other.pgm"), std::nullopt);
  EXPECT_FALSE(read.HasConflict("MAIN.pgm"));
  EXPECT_TRUE(read.HasConflict("new\nline\r.pgm"));
  EXPECT_EQ(read.Serialize(), manifest.Serialize());

  // Damaged lines are left out, by number; the rest still counts.
  std::vector<long> dropped;
  const std::string damaged = manifest.Serialize() + "garbage\nxxh64:zz  X.pgm\n";
  ASSERT_EQ(read.Parse(damaged, &dropped), "");
  EXPECT_EQ(read.Find("MAIN.pgm"), std::optional<std::uint64_t>(1));
  EXPECT_EQ(dropped, (std::vector<long>{6, 7}));
}

// A record names one file of its directory, or it is left out: nothing read
// from a manifest leads out of the directory or into the state folder.
TEST(Manifest, LeavesOutRecordsThatNameNoFileOfTheDirectory) {
  const std::string header = "# prg2zarvo manifest 1: content hashes of the outputs written here\n";
  const std::string hash = "xxh64:0000000000000000  ";
  std::vector<std::string> names = {
      "..", ".", "../../important.txt", "/etc/passwd", "sub/X.pgm", "X.pgm/", "/", "a\\\\/b", ""};
#ifdef _WIN32
  // Windows takes a backslash and a drive's colon as separators, drops dots
  // and blanks at a name's end, and names devices in every directory.
  for (const char* name : {"..\\\\..\\\\x", "C:x", "...", "X.pgm ", "NUL", "con.pgm", "COM1"}) {
    names.push_back(name);
  }
#endif
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Manifest read;
    std::vector<long> dropped;
    ASSERT_EQ(read.Parse(header + hash + name + "\n" + hash + "KEPT.pgm\n", &dropped), "");
    EXPECT_EQ(read.Names(), std::vector<std::string>{"KEPT.pgm"});
    EXPECT_EQ(dropped, std::vector<long>{2});
  }
  Manifest read;
  std::vector<long> dropped;
  ASSERT_EQ(read.Parse(header + hash + std::string("A\0B.pgm", 7) + "\nconflict  ../x\n", &dropped),
            "");
  EXPECT_TRUE(read.empty());
  EXPECT_EQ(dropped, (std::vector<long>{2, 3}));
}

// The settings an output was made with ride on a line of their own after
// its record, written only when some are on: a manifest without them (as
// every older one is) reads as made with the defaults, and a line naming no
// known setting, or no name of the directory, is left out like a damaged one.
TEST(Manifest, RecordsTheSettingsEachOutputWasMadeWith) {
  OutputSettings expanded;
  expanded.expand_abbreviations = true;
  OutputSettings all = expanded;
  all.dos_line_ends = all.translate_tab_indent = true;
  Manifest manifest;
  manifest.Record("PLAIN.pgm", {1, false, {}});
  manifest.Record("EXPANDED.pgm", {2, false, expanded});
  manifest.Record("a b.pgm", {3, true, all});
  const std::string text = manifest.Serialize();
  EXPECT_NE(text.find("\nsettings expand-abbreviations  EXPANDED.pgm\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\nsettings expand-abbreviations,dos-line-ends,tab-indent  a b.pgm\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("PLAIN.pgm\nsettings"), std::string::npos) << text;
  Manifest read;
  ASSERT_EQ(read.Parse(text), "");
  ASSERT_NE(read.FindRecord("a b.pgm"), nullptr);
  EXPECT_EQ(*read.FindRecord("a b.pgm"), (ManifestRecord{3, true, all}));
  EXPECT_EQ(*read.FindRecord("EXPANDED.pgm"), (ManifestRecord{2, false, expanded}));
  EXPECT_EQ(*read.FindRecord("PLAIN.pgm"), (ManifestRecord{1, false, {}}));
  EXPECT_EQ(read.Serialize(), text);

  const std::string header = "# prg2zarvo manifest 1: content hashes of the outputs written here\n";
  const std::string record = "xxh64:0000000000000001  X.pgm\n";
  for (const char* line :
       {"settings colour  X.pgm", "settings expand-abbreviations,  X.pgm",
        "settings expand-abbreviations,expand-abbreviations  X.pgm", "settings   X.pgm",
        "settings dos-line-ends  ../X.pgm", "settings dos-line-ends X.pgm"}) {
    SCOPED_TRACE(line);
    std::vector<long> dropped;
    ASSERT_EQ(read.Parse(header + record + line + "\n", &dropped), "");
    EXPECT_EQ(dropped, std::vector<long>{3});
    EXPECT_EQ(*read.FindRecord("X.pgm"), (ManifestRecord{1, false, {}}));
  }
  // Settings of an output not recorded count for nothing.
  ASSERT_EQ(read.Parse(header + "settings dos-line-ends  Y.pgm\n"), "");
  EXPECT_TRUE(read.empty());
}

// A text that is no manifest of this version is refused, with the reason.
TEST(Manifest, RefusesWhatIsNoManifestOfThisVersion) {
  const struct {
    const char* text;
    const char* reason;
  } kCases[] = {
      {"not a manifest\n", "not a prg2zarvo manifest (its first line is not a manifest's header)"},
      {"", "not a prg2zarvo manifest (its first line is not a manifest's header)"},
      {"# prg2zarvo manifest 7: from the future\nxxh64:0000000000000000  X.pgm\n",
       "its header names manifest version 7, which this prg2zarvo cannot read"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    Manifest read;
    EXPECT_EQ(read.Parse(c.text), c.reason);
  }
}

}  // namespace
}  // namespace prg2zarvo
