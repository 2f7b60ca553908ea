/*
 * Checks how paths are split, joined, cleaned and mirrored, using tables of path texts for which
 * no files are made.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace prg2zarvo {
namespace {

TEST(Paths, JoinSplitCleanAndMirror) {
  const struct {
    std::string path;
    std::string directory;
    std::string name;
  } kParts[] = {
      {"a/b.prg", "a", "b.prg"},
      {"b.prg", "", "b.prg"},
      {"/b.prg", "/", "b.prg"},
      {"a/b/", "a/b", ""},
  };
  for (const auto& c : kParts) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DirectoryOf(c.path), c.directory);
    EXPECT_EQ(NameOf(c.path), c.name);
  }
  EXPECT_EQ(JoinPath("", "x"), "x");
  EXPECT_EQ(JoinPath("a", "x"), "a/x");
  // A slash already at the end is not doubled.
  EXPECT_EQ(JoinPath("a/", "x"), "a/x");

  const struct {
    std::string path;
    std::string clean;
    std::string mirror;
  } kPaths[] = {
      {"a/b.prg", "a/b.prg", "a/b.prg"},
      {"./a//./b.prg", "a/b.prg", "a/b.prg"},
      {"a/", "a", "a"},
      {".", ".", ""},
      {"/abs/x.prg", "/abs/x.prg", "abs/x.prg"},
      {"../up/x.prg", "../up/x.prg", "up/x.prg"},
      {"a/../../b/x.prg", "a/../../b/x.prg", "b/x.prg"},
      {"//x.prg", "/x.prg", "x.prg"},
  };
  for (const auto& c : kPaths) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CleanPath(c.path), c.clean);
    // Each mirror is relative and free of "..", even where the clean path keeps them:
    // a/../../b/x.prg stays as it is when cleaned but is mirrored as b/x.prg.
    EXPECT_EQ(MirrorPath(c.path), c.mirror);
  }
}

}  // namespace
}  // namespace prg2zarvo
