/*
 * Checks how the paths of program files become the file names of their review pages. One test pins
 * single names byte by byte, the other hands over a whole list whose names would clash. Because
 * the list's names must differ even when letter case is ignored, they are folded before they go
 * into a set that already holds the fixed pages.
 */
#include "batch/site/page_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "rules/rule.h"

namespace prg2zarvo {
namespace {

// tolower is undefined for negative values, so each byte passes through unsigned char first.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST(PageFileName, StaysInsideTheSiteAndKeepsPathsApart) {
  // A literal underscore is escaped too: "dir_x/y.prg" gives dir_5Fx__y, so only a separator
  // yields a bare double underscore.
  const struct {
    std::string path;
    std::string name;
  } kCases[] = {
      {"MAIN.prg", "MAIN.prg.html"},
      {"app/sub/MAIN.PRG", "app__sub__MAIN.PRG.html"},
      {"/abs/dir/x.prg", "abs__dir__x.prg.html"},
      {"../up.prg", "_2E.__up.prg.html"},
      {".hidden.prg", "_2Ehidden.prg.html"},
      {"a b&c.prg", "a_20b_26c.prg.html"},
      {"dir_x/y.prg", "dir_5Fx__y.prg.html"},
      {"caf\xC3\xA9.prg", "caf_C3_A9.prg.html"},
      {"<stdin>", "_3Cstdin_3E.html"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PageFileName(c.path), c.name);
  }

  // A deep path is cut below the file name limit and told apart by a hash.
  std::string deep;
  // This makes 600 characters of directories. Both paths differ only in their last letters, which
  // a plain cut would lose.
  for (int i = 0; i < 60; ++i) deep += "directory/";
  const std::string first = PageFileName(deep + "A.prg");
  const std::string second = PageFileName(deep + "B.prg");
  EXPECT_LE(first.size(), 220u);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.find('/'), std::string::npos);
}

TEST(AssignPageNames, UniqueInAnyLetterCaseAndNeverAFixedPage) {
  const std::vector<std::string> paths = {"app/MAIN.prg",    "app/main.prg", "app/Main.prg",
                                          "app/MAIN.prg-2",  // would give the first rename
                                          "index",           "RULES",        "app/other.prg",
                                          "Rule-ZAP-removed"};
  const std::vector<std::string> names = AssignPageNames(paths);
  ASSERT_EQ(names.size(), paths.size());
  EXPECT_EQ(names[0], "app__MAIN.prg.html");  // the first of a shared name keeps it
  EXPECT_EQ(names[6], "app__other.prg.html");
  std::set<std::string> seen = {"index.html", "rules.html"};
  for (const RuleInfo& rule : ReportedRules()) seen.insert(RulePageName(rule.id));
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(paths[i] + " -> " + names[i]);
    // A failed insert means a clash with a fixed page or with an earlier path.
    EXPECT_TRUE(seen.insert(Lower(names[i])).second);
    EXPECT_EQ(names[i].find('/'), std::string::npos);
    EXPECT_NE(names[i].front(), '.');
  }
}

}  // namespace
}  // namespace prg2zarvo
