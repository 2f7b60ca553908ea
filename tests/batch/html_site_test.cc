// End-to-end tests of --html DIR on the real binary, without a browser.
#include "batch/site/html_site.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/config/options.h"
#include "batch/site/page_names.h"
#include "rules/rule.h"
#include "support/plain_conversion.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::ListTree;
using test_support::PlainWarning;
using test_support::RunPrg2zarvo;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WriteTree;

// A has two lines and B three. ZAP leaves A one warning line, while the bare USE leaves B a
// warning line and a placeholder, so B has more work left than A. The tests below rely on these
// counts, on the subfolder and on the upper-case extension of B.PRG, so a change here means
// changing their expected values too.
void WriteApplication(const ScratchDirectory& scratch) {
  WriteTree(scratch.Path("app/A.prg"), "USE stock\r\nZAP\r\n");
  WriteTree(scratch.Path("app/sub/B.PRG"), "USE\r\nSET DELETED ON\r\nx = 1\r\n");
}

// Both spellings of the option are parsed: the directory as the next argument and after an equals
// sign. The count passed to ParseOptions includes the program name and must match its array.
TEST(HtmlOption, TakesADirectory) {
  const char* args[] = {"prg2zarvo", "--html", "site", "app"};
  const ParseResult parsed = ParseOptions(4, args);
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  EXPECT_EQ(parsed.options.html_dir, "site");
  // An empty value is an error of its own; the parser must not take the following "app" as the
  // directory.
  const char* empty[] = {"prg2zarvo", "--html=", "app"};
  EXPECT_EQ(ParseOptions(3, empty).error, "option '--html' requires a directory name");
  EXPECT_NE(HelpText().find("--html=DIR"), std::string::npos);
}

TEST(HtmlSite, WritesOnePagePerFileTheRulesAndTheIndex) {
  ScratchDirectory scratch;
  WriteApplication(scratch);
  // One thread gives the baseline for the comparison at the end. Neither "site" nor "site/review"
  // exists yet, so the run has to create both levels.
  const RunResult run =
      RunPrg2zarvo({"-qq", "-j", "1", "-o", "out", "--html", "site/review", "app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // No temporary file is left, and nothing else lands in the directory.
  std::vector<std::string> names = {"app__A.prg.html", "app__sub__B.PRG.html", "index.html",
                                    "rules.html"};
  // Each reported rule has its page, even one that this application never triggers.
  for (const RuleInfo& rule : ReportedRules()) names.push_back(RulePageName(rule.id));
  std::sort(names.begin(), names.end());
  // Comparing the whole sorted listing, not single names, makes a stray file fail the test as
  // surely as a missing page.
  EXPECT_EQ(ListTree(scratch.Path("site/review")), names);
  EXPECT_EQ(Contents(scratch.Path("out/app/A.pgm")),
            "USE stock\r\n*!!! " + PlainWarning("ZAP") + "\r\n");

  const std::string index = Contents(scratch.Path("site/review/index.html"));
  EXPECT_NE(index.find("<a href=\"app__sub__B.PRG.html\" title=\"app/sub/B.PRG\">B.PRG</a>"),
            std::string::npos);
  EXPECT_NE(index.find("<a href=\"app__A.prg.html\" title=\"app/A.prg\">A.prg</a>"),
            std::string::npos);
  // Two lines of A and three of B.
  EXPECT_NE(index.find("id=\"count-lines-read\">5</td>"), std::string::npos);
  const std::string page = Contents(scratch.Path("site/review/app__A.prg.html"));
  // These are the bytes as written, with a newline inside the tag and unquoted attributes; a
  // browser's serialized document would show the same element as <div id="2">.
  EXPECT_NE(page.find("<div\nid=2><p>ZAP<p class=w><b>2</b>*!!! " + PlainWarning("ZAP")),
            std::string::npos);
  // A's rule page links its line; the file pages end with the way on, B
  // first (its bare USE leaves a warning line and a placeholder).
  EXPECT_NE(Contents(scratch.Path("site/review/rule-zap-removed.html"))
                .find("<a href=\"app__A.prg.html#2\">2</a>"),
            std::string::npos);
  EXPECT_NE(Contents(scratch.Path("site/review/app__sub__B.PRG.html"))
                .find("<a rel=next href=\"app__A.prg.html\">Next: app/A.prg</a> &rarr;"
                      "</nav>\n</body>\n</html>\n"),
            std::string::npos);

  // The same run on eight threads gives the same site, byte for byte.
  std::filesystem::remove_all(scratch.Path("out"));
  // The first run's outputs are gone by now, so this run starts from the same tree as the first
  // and any difference comes from the thread count or the site directory.
  ASSERT_EQ(RunPrg2zarvo({"-qq", "-j", "8", "-o", "out", "--html", "again", "app"}, scratch.path())
                .exit_status,
            0);
  for (const std::string& name : ListTree(scratch.Path("site/review"))) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Contents(scratch.Path("again/" + name)),
              Contents(scratch.Path("site/review/" + name)));
  }
}

TEST(HtmlSite, DryRunWritesTheSiteButNoOutput) {
  ScratchDirectory scratch;
  WriteApplication(scratch);
  const RunResult run = RunPrg2zarvo({"-qq", "-n", "--html=site", "app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // Without -o the output would land beside its source, so this is the path to check.
  EXPECT_FALSE(test_support::PathExists(scratch.Path("app/A.pgm")));
  EXPECT_NE(Contents(scratch.Path("site/index.html")).find("dry run: no output was written"),
            std::string::npos);
  EXPECT_NE(Contents(scratch.Path("site/app__A.prg.html")).find("converted (dry run: not written)"),
            std::string::npos);
}

TEST(HtmlSite, FilesWithoutAPageAreListedWithTheReason) {
  ScratchDirectory scratch;
  WriteApplication(scratch);
  // A directory where B's page would go: that page cannot be written.
  ASSERT_TRUE(std::filesystem::create_directories(scratch.Path("site/app__sub__B.PRG.html")));
  // Two different failures in one run: B converts but its page cannot be written, and missing.prg
  // cannot be read at all.
  const RunResult run =
      RunPrg2zarvo({"-qq", "--html", "site", "app", "missing.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.err.find("prg2zarvo: site/app__sub__B.PRG.html: Is a directory\n"),
            std::string::npos)
      << run.err;
  // The failed page does not cost B its conversion. USE becomes a warning line and a placeholder,
  // SET DELETED ON writes nothing and x = 1 stays, so three lines again; the output's extension
  // follows the upper case of the source's.
  EXPECT_EQ(Contents(scratch.Path("app/sub/B.PGM")),
            "*!!! " + PlainWarning("USE") + "\r\n* CLOSE TABLE ???\r\nx = 1\r\n");

  const std::string index = Contents(scratch.Path("site/index.html"));
  EXPECT_NE(index.find("<a href=\"app__A.prg.html\" title=\"app/A.prg\">A.prg</a>"),
            std::string::npos);
  // The name is plain text instead of a link, since there is no page to open, yet the status still
  // says converted.
  EXPECT_NE(index.find("<span class=n>B.PRG</span><i></i><i class=s>converted</i>"),
            std::string::npos);
  EXPECT_NE(index.find("<span class=n>missing.prg<br><span class=tag>prg2zarvo: missing.prg: No "
                       "such file or directory</span></span>"),
            std::string::npos);
  // The file with a page has no neighbour to walk to.
  EXPECT_NE(Contents(scratch.Path("site/app__A.prg.html"))
                .find("<nav class=walk><span id=place>1 of 1 by work left</span></nav>"),
            std::string::npos);
  EXPECT_FALSE(test_support::PathExists(scratch.Path("site/missing.prg.html")));
}

// A regular file holds the name of the site directory, so the directory cannot be created. The run
// reports that and exits with 1, but still converts the application.
TEST(HtmlSite, ASiteDirectoryThatCannotBeMadeCostsOnlyTheSite) {
  ScratchDirectory scratch;
  WriteApplication(scratch);
  WriteTree(scratch.Path("site"), "a file, not a directory");
  const RunResult run = RunPrg2zarvo({"-qq", "--html", "site", "app"}, scratch.path());
  EXPECT_EQ(run.exit_status, 1);
  // Searching backwards from position 0 can match only at the start, so this requires the message
  // to come first in standard error and allows more text after it.
  EXPECT_EQ(run.err.rfind("prg2zarvo: site: Not a directory\n", 0), 0u) << run.err;
  // The file in the way keeps its content; the run neither replaces nor empties it.
  EXPECT_EQ(Contents(scratch.Path("site")), "a file, not a directory");
  EXPECT_EQ(Contents(scratch.Path("app/A.pgm")),
            "USE stock\r\n*!!! " + PlainWarning("ZAP") + "\r\n");
}

}  // namespace
}  // namespace prg2zarvo
