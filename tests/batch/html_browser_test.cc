// The review site of the example application as a real browser reads it:
// headless Chromium loads each page from the file system and hands back the
// document it built. Skipped when no Chromium is installed (PATH holds no
// chromium or chromium-browser, and PRG2ZARVO_CHROMIUM is not set).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "batch/report/report.h"
#include "support/plain_conversion.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::PlainWarning;
using test_support::RunPrg2zarvo;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WriteTree;

// The warning line of `statement` as the plain conversion writes it, in the
// text of the page's document and then as a pattern that matches exactly it.
std::string WarningPattern(const std::string& statement) {
  std::string shown;
  for (char c : "*!!! " + PlainWarning(statement)) {
    if (c == '<') {
      shown += "&lt;";
    } else if (c == '>') {
      shown += "&gt;";
    } else if (c == '&') {
      shown += "&amp;";
    } else {
      shown += c;
    }
  }
  return std::regex_replace(shown, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

std::string FindChromium() {
  const char* chosen = std::getenv("PRG2ZARVO_CHROMIUM");
  if (chosen != nullptr && *chosen != '\0') return chosen;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
  for (const char* name : {"chromium", "chromium-browser"}) {
    std::stringstream directories(path);
    std::string directory;
    while (std::getline(directories, directory, ':')) {
      if (directory.empty()) continue;
      const std::string candidate = directory + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return "";
}

class HtmlBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = FindChromium();
    if (chromium_.empty()) GTEST_SKIP() << "no chromium on PATH and PRG2ZARVO_CHROMIUM not set";
    ASSERT_FALSE(scratch_.path().empty());
    ASSERT_EQ(scratch_.path().front(), '/');
    ASSERT_EQ(mkdir(scratch_.Path("profile").c_str(), 0700), 0);
  }

  // The document Chromium builds from `page` in the site, serialized, once
  // its scripts ran; `query` ("?q=...", "#id") follows the page's address.
  // A script that stops on an error fails the test (the console's messages
  // go to standard error).
  std::string Dom(const std::string& page, const std::string& query = "") {
    test_support::RunRequest request;
    request.args = {"--headless", "--disable-gpu", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update",
                    "--disable-sync",
                    // Small shared memory in containers must not crash it.
                    "--disable-dev-shm-usage", "--user-data-dir=" + scratch_.Path("profile"),
                    "--enable-logging=stderr", "--v=0"};
    // Chromium refuses to run as root inside its sandbox.
    if (geteuid() == 0) request.args.push_back("--no-sandbox");
    request.args.push_back("--dump-dom");
    request.args.push_back(PathToUri(scratch_.Path("site/" + page)) + query);
    request.directory = scratch_.path();
    const RunResult run = test_support::RunBinary(request, chromium_);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.out.find("</html>"), std::string::npos) << page << "\n" << run.err;
    EXPECT_EQ(run.err.find("Uncaught"), std::string::npos) << page << query << "\n" << run.err;
    return run.out;
  }

  std::string chromium_;
  ScratchDirectory scratch_;
};

// The number of the first line of `path` that reads `text`; 0 when none does.
int LineNumberOf(const std::string& path, const std::string& text) {
  std::stringstream lines(Contents(path));
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == text) return number;
  }
  return 0;
}

TEST_F(HtmlBrowser, RendersTheExampleApplication) {
  // Only the programs: the README's first command leaves a MAIN.pgm beside
  // them, which must not count as a file of the application.
  ASSERT_EQ(mkdir(scratch_.Path("inventry").c_str(), 0755), 0);
  for (const auto& entry : std::filesystem::directory_iterator(std::string(PRG2ZARVO_SOURCE_DIR) +
                                                               "/examples/inventry")) {
    if (entry.path().extension() != ".prg") continue;
    std::filesystem::copy(entry.path(),
                          scratch_.Path("inventry/" + entry.path().filename().string()));
  }
  WriteTree(scratch_.Path("inventry/XSS.prg"), "? \"<script>alert(1)</script>\"\r\n");
  long files = 0;
  long lines = 0;
  for (const auto& entry : std::filesystem::directory_iterator(scratch_.Path("inventry"))) {
    const std::string bytes = Contents(entry.path().string());
    ++files;
    lines += static_cast<long>(std::count(bytes.begin(), bytes.end(), '\n'));
  }
  const RunResult run = RunPrg2zarvo({"-qq", "--html", "site", "inventry"}, scratch_.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;

  const std::string index = Dom("index.html");
  EXPECT_NE(index.find("id=\"count-files\">" + std::to_string(files) + "</td>"), std::string::npos);
  EXPECT_NE(index.find("id=\"count-converted\">" + std::to_string(files) + "</td>"),
            std::string::npos);
  EXPECT_NE(index.find("id=\"count-failed\">0</td>"), std::string::npos);
  EXPECT_NE(index.find("id=\"count-lines-read\">" + std::to_string(lines) + "</td>"),
            std::string::npos);
  EXPECT_NE(
      index.find("<a href=\"inventry__MAINT.prg.html\" title=\"inventry/MAINT.prg\">MAINT.prg</a>"),
      std::string::npos);
  EXPECT_NE(index.find("<a href=\"rule-zap-removed.html\"><code>zap-removed</code></a>"),
            std::string::npos);
  EXPECT_EQ(std::count(index.begin(), index.end(), '\0'), 0);
  EXPECT_NE(index.find("<svg "), index.rfind("<svg "));  // two charts

  // Side by side: a source line with one output line, and one with a warning
  // line and a placeholder; each diagnostic links to its rule.
  const std::string maint = Dom("inventry__MAINT.prg.html");
  const int zap = LineNumberOf(scratch_.Path("inventry/MAINT.prg"), "ZAP");
  const int close = LineNumberOf(scratch_.Path("inventry/MAINT.prg"), "CLOSE PROCEDURE");
  ASSERT_GT(zap, 0) << "the example's MAINT.prg has no ZAP line";
  ASSERT_GT(close, 0) << "the example's MAINT.prg has no CLOSE PROCEDURE line";
  const std::string z = std::to_string(zap);
  EXPECT_TRUE(std::regex_search(
      maint, std::regex("<div id=\"" + z + "\"><p>ZAP</p><p class=\"w\"><b>[0-9]+</b>" +
                        WarningPattern("ZAP") +
                        "</p><div class=\"d\"><i class=\"w\">warning</i> "
                        "<a href=\"rule-zap-removed.html\">\\[zap-removed\\]</a>"
                        "</div></div>")))
      << maint;
  const std::string c = std::to_string(close);
  EXPECT_TRUE(std::regex_search(
      maint, std::regex("<div id=\"" + c + "\"><p>CLOSE PROCEDURE</p><p class=\"w\"><b>[0-9]+</b>" +
                        WarningPattern("CLOSE PROCEDURE") +
                        "</p><p class=\"p\"><b>[0-9]+</b>\\* "
                        "UNLOAD \\?\\?\\?</p>")))
      << maint;
  EXPECT_NE(maint.find("<li><a href=\"#" + z + "\">" + z + ":1</a>"), std::string::npos);

  // The program's script is text on the page, not an element.
  const std::string xss = Dom("inventry__XSS.prg.html");
  EXPECT_NE(xss.find("<p id=\"1\">? \"&lt;script&gt;alert(1)&lt;/script&gt;\"</p>"),
            std::string::npos)
      << xss;
  EXPECT_EQ(xss.find("<script"), std::string::npos);

  const std::string rules = Dom("rules.html");
  EXPECT_NE(rules.find("<section class=\"rule\" id=\"zap-removed\">"), std::string::npos);
}

// The values of the attribute `name` of the elements of `dom` whose markup
// also holds `also`, in order.
std::vector<std::string> AttributeValues(const std::string& dom, const std::string& name,
                                         const std::string& also = "") {
  std::vector<std::string> values;
  const std::regex element("<[a-z]+ [^>]*" + name + "=\"([^\"]*)\"[^>]*>");
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), element);
       it != std::sregex_iterator(); ++it) {
    if (it->str().find(also) != std::string::npos) values.push_back((*it)[1]);
  }
  return values;
}

// A tree of many folders, some named with markup, quotes and bytes that are
// not UTF-8: the index shows it with its totals, a rule page links every
// occurrence to its line, the filter narrows the list, and the file pages
// walk the files by work left.
TEST_F(HtmlBrowser, AnApplicationTreeByFolderRuleAndWorkLeft) {
  const std::string odd = "app/<&\"'>";    // a folder named with markup and quotes
  const std::string cafe = "app/caf\xE9";  // not UTF-8: shown as code page 437 reads it
  WriteTree(scratch_.Path("app/mod1/A.prg"), "ZAP\r\nPACK\r\n");
  WriteTree(scratch_.Path("app/mod1/B.prg"), "x = 1\r\n");
  WriteTree(scratch_.Path("app/mod1/F.prg"), "ZAP\r\nx = 1\r\nZAP\r\n");
  WriteTree(scratch_.Path("app/mod2/sub/C.prg"), "x = 2\r\nUSE\r\n");
  WriteTree(scratch_.Path(odd + "/D.prg"), "ZAP\r\n");
  WriteTree(scratch_.Path(cafe + "/E.prg"), "PACK\r\n");
  const RunResult run = RunPrg2zarvo({"-qq", "--html", "site", "app"}, scratch_.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;

  // Files, converted (the only status of the run, so the only status
  // column), work left, placeholders (the folders' bars left out).
  const std::string index =
      std::regex_replace(Dom("index.html"), std::regex(" <meter [^>]*></meter>"), "");
  EXPECT_NE(index.find("<span class=\"n\">Folder or file</span><i>Files</i><i>Converted</i>"
                       "<i>Work left</i>"),
            std::string::npos);
  for (const std::string& summary : {
           std::string("<details open=\"\" id=\"d-app\"><summary><span class=\"n\">app/</span>"
                       "<i>6</i><i>6</i><i>8</i><i>1</i>"),
           std::string("<details id=\"d-app__mod1\"><summary><span class=\"n\">mod1/</span>"
                       "<i>3</i><i>3</i><i>4</i>"),
           std::string("<details id=\"d-app__mod2__sub\"><summary><span class=\"n\">mod2/sub/"
                       "</span><i>1</i><i>1</i><i>2</i><i>1</i>"),
           std::string("<details id=\"d-app___3C_26_22_27_3E\"><summary><span class=\"n\">"
                       "&lt;&amp;\"'&gt;/</span><i>1</i>"),
           std::string("<details id=\"d-app__caf_E9\"><summary><span class=\"n\">caf\xCE\x98/"
                       "</span><i>1</i>"),
       }) {
    EXPECT_NE(index.find(summary), std::string::npos) << summary << "\n" << index;
  }
  EXPECT_NE(index.find("title=\"app/&lt;&amp;&quot;'&gt;/D.prg\">D.prg</a>"), std::string::npos);

  // The rule page links each occurrence to the line that has it.
  const std::string zap = Dom("rule-zap-removed.html");
  const std::vector<std::string> links = AttributeValues(zap, "href", ".prg.html#");
  EXPECT_EQ(links, (std::vector<std::string>{"app___3C_26_22_27_3E__D.prg.html#1",
                                             "app__mod1__A.prg.html#1", "app__mod1__F.prg.html#1",
                                             "app__mod1__F.prg.html#3"}));
  for (const std::string& link : links) {
    SCOPED_TRACE(link);
    const std::size_t hash = link.find('#');
    const std::string page = Dom(link.substr(0, hash));
    EXPECT_NE(page.find("<div id=\"" + link.substr(hash + 1) + "\"><p>ZAP</p>"), std::string::npos)
        << page;
  }
  EXPECT_NE(zap.find("4 occurrences in 3 files"), std::string::npos);

  // The filter, by path and by rule id, from the page's address.
  const struct {
    std::string query;
    std::vector<std::string> shown;
  } kFilters[] = {
      {"?q=mod1", {"app/mod1/A.prg", "app/mod1/F.prg", "app/mod1/B.prg"}},
      {"?q=close-table", {"app/mod2/sub/C.prg"}},
      {"?q=%3C%26", {"app/&lt;&amp;&quot;'&gt;/D.prg"}},
      // Not UTF-8 once decoded: the text is taken as it stands.
      {"?q=%E0", {}},
      {"?q=mod2%E0#%E0", {}},
      {"?q=%mod1", {}},
  };
  for (const auto& filter : kFilters) {
    SCOPED_TRACE(filter.query);
    const std::string narrowed = Dom("index.html", filter.query);
    std::vector<std::string> shown;
    for (const std::string& row : AttributeValues(narrowed, "data-p")) {
      const std::string tag = "data-p=\"" + row + "\"";
      const std::size_t at = narrowed.find(tag);
      if (narrowed.substr(at, narrowed.find('>', at) - at).find("hidden") == std::string::npos) {
        shown.push_back(row);
      }
    }
    EXPECT_EQ(shown, filter.shown);
    EXPECT_NE(narrowed.find(std::to_string(filter.shown.size()) + " of 6 shown"),
              std::string::npos);
  }

  // A file page links its folder, which the index opens when it is named.
  const std::string c_page = Dom("app__mod2__sub__C.prg.html");
  EXPECT_NE(c_page.find("<a href=\"index.html#d-app__mod2__sub\">Folder app/mod2/sub/</a>"),
            std::string::npos);
  const std::string opened = Dom("index.html", "#d-app__mod2__sub");
  EXPECT_NE(opened.find("<details id=\"d-app__mod2__sub\" open=\"\">"), std::string::npos);
  // A name that does not decode names no folder, and stops no script.
  EXPECT_EQ(Dom("index.html", "#%E0"), Dom("index.html"));

  // Previous and next walk the files by work left (C's bare USE leaves a
  // warning line and a placeholder), ties by path.
  const std::vector<std::string> walk = {
      "app__mod1__A.prg.html",      "app__mod1__F.prg.html",
      "app__mod2__sub__C.prg.html", "app___3C_26_22_27_3E__D.prg.html",
      "app__caf_E9__E.prg.html",    "app__mod1__B.prg.html"};
  for (std::size_t i = 0; i < walk.size(); ++i) {
    SCOPED_TRACE(walk[i]);
    const std::string page = Dom(walk[i]);
    EXPECT_EQ(AttributeValues(page, "href", "rel=\"prev\""),
              i == 0 ? std::vector<std::string>{} : std::vector<std::string>{walk[i - 1]});
    EXPECT_EQ(
        AttributeValues(page, "href", "rel=\"next\""),
        i + 1 == walk.size() ? std::vector<std::string>{} : std::vector<std::string>{walk[i + 1]});
    EXPECT_NE(page.find(std::to_string(i + 1) + " of 6 by work left"), std::string::npos);
  }
  EXPECT_NE(Dom(walk[3]).find("<h1>app/&lt;&amp;\"'&gt;/D.prg</h1>"), std::string::npos);
}

// The work as the site follows it: the burn-down of two runs on the index,
// a conflicted file's regions and its items, open and done.
TEST_F(HtmlBrowser, TheWorkLeftRunByRunAndAConflictsRegions) {
  WriteTree(scratch_.Path("app/A.prg"), "CLEAR\r\nSELECT 1\r\nZAP\r\n? 1\r\n? 2\r\n");
  WriteTree(scratch_.Path("app/B.prg"), "ZAP\r\n");
  ASSERT_EQ(RunPrg2zarvo({"-qq", "app"}, scratch_.path()).exit_status, 0);
  std::string output = Contents(scratch_.Path("app/A.pgm"));
  output.replace(output.find("*!!! " + PlainWarning("ZAP")), 4, "* ok");
  WriteTree(scratch_.Path("app/A.pgm"), output);
  WriteTree(scratch_.Path("app/A.prg"), "CLEAR\r\nSELECT 1\r\nPACK\r\n? 1\r\n? 2\r\n");
  const RunResult run = RunPrg2zarvo({"-qq", "--html", "site", "app"}, scratch_.path());
  ASSERT_EQ(run.exit_status, 1) << run.err;  // the conflict

  const std::string index = Dom("index.html");
  const std::size_t burn_down = index.find("<h2 id=\"burn-down\">Work left, run by run</h2>");
  ASSERT_NE(burn_down, std::string::npos) << index;
  EXPECT_NE(index.find("<svg", burn_down), std::string::npos);
  // The filter finds the file in conflict by the conflict's rule.
  const std::string narrowed = Dom("index.html", "?q=merge-conflict");
  EXPECT_NE(narrowed.find("1 of 2 shown"), std::string::npos) << narrowed;
  const std::size_t a_row = narrowed.find("data-p=\"app/A.prg\"");
  ASSERT_NE(a_row, std::string::npos) << narrowed;
  EXPECT_EQ(narrowed.substr(a_row, narrowed.find('>', a_row) - a_row).find("hidden"),
            std::string::npos);
  const std::string page = Dom("app__A.prg.html");
  const std::size_t conflicts = page.find("<h2 id=\"conflicts\">Conflicts in the output</h2>");
  ASSERT_NE(conflicts, std::string::npos) << page;
  EXPECT_NE(page.find("&lt;&lt;&lt;&lt;&lt;&lt;&lt; edited A.pgm\n* ok " + PlainWarning("ZAP") +
                          "\n=======\n*!!! " + PlainWarning("PACK") + "\n",
                      conflicts),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<li class=\"open\"><a href=\"#2\">output line 2</a> [select-alias]"),
            std::string::npos)
      << page;
}

}  // namespace
}  // namespace prg2zarvo
