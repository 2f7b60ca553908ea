/*
 * Checks the content hash and the manifest that stores one hash for each output name. Hashes are
 * compared with known XXH64 values and between whole and piecewise input, and manifests are
 * written out and parsed back.
 */
#include "batch/content_hash.h"

#include <gtest/gtest.h>

#include <string>

#include "batch/manifest.h"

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
  // XXH64 takes its input in blocks of 32 bytes, so the sizes just below, at and above 32 test the
  // carrying of partial blocks between updates. With 999 the last piece is a single byte.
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
  // Capital hex digits are refused.
  EXPECT_FALSE(ParseHashHex("0123456789ABCDEF", &parsed));
}

TEST(Manifest, RoundTripsNamesWithAwkwardCharacters) {
  Manifest manifest;
  manifest.Record("MAIN.pgm", 1);
  manifest.Record("a b\\c.pgm", 0xFFFFFFFFFFFFFFFFULL);
  // The manifest is read by lines, so a raw newline in a name would break its entry in two.
  manifest.Record("new\nline\r.pgm", 42);
  Manifest read;
  ASSERT_TRUE(read.Parse(manifest.Serialize()));
  EXPECT_EQ(read.Find("MAIN.pgm"), std::optional<std::uint64_t>(1));
  EXPECT_EQ(read.Find("a b\\c.pgm"), std::optional<std::uint64_t>(0xFFFFFFFFFFFFFFFFULL));
  EXPECT_EQ(read.Find("new\nline\r.pgm"), std::optional<std::uint64_t>(42));
  EXPECT_EQ(read.Find("other.pgm"), std::nullopt);

  // Damaged lines are ignored; the rest still counts.
  std::string damaged = manifest.Serialize() + "garbage\nxxh64:zz  X.pgm\n";
  ASSERT_TRUE(read.Parse(damaged));
  EXPECT_EQ(read.Find("MAIN.pgm"), std::optional<std::uint64_t>(1));
  // A text that is no manifest at all is refused, unlike one with some damaged lines.
  EXPECT_FALSE(read.Parse("not a manifest\n"));
}

}  // namespace
}  // namespace prg2zarvo
