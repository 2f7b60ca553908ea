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

#include "batch/report.h"
#include "support/run_binary.h"
#include "support/scratch_directory.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::RunPrg2zarvo;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WriteTree;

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

  // The document Chromium builds from `page` in the site, serialized.
  std::string Dom(const std::string& page) {
    test_support::RunRequest request;
    request.args = {"--headless", "--disable-gpu", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update",
                    "--disable-sync",
                    // Small shared memory in containers must not crash it.
                    "--disable-dev-shm-usage", "--user-data-dir=" + scratch_.Path("profile")};
    // Chromium refuses to run as root inside its sandbox.
    if (geteuid() == 0) request.args.push_back("--no-sandbox");
    request.args.push_back("--dump-dom");
    request.args.push_back(PathToUri(scratch_.Path("site/" + page)));
    request.directory = scratch_.path();
    const RunResult run = test_support::RunBinary(request, chromium_);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.out.find("</html>"), std::string::npos) << page << "\n" << run.err;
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
  EXPECT_NE(index.find("<a href=\"inventry__MAINT.prg.html\">inventry/MAINT.prg</a>"),
            std::string::npos);
  EXPECT_NE(index.find("<a href=\"rules.html#zap-removed\"><code>zap-removed</code></a>"),
            std::string::npos);
  EXPECT_EQ(std::count(index.begin(), index.end(), '\0'), 0);
  EXPECT_NE(index.find("<svg "), index.rfind("<svg "));  // two charts

  // Side by side: a source line with one output line, and one with a warning
  // line and a placeholder that its cells span; each diagnostic links to
  // its rule.
  const std::string maint = Dom("inventry__MAINT.prg.html");
  const int zap = LineNumberOf(scratch_.Path("inventry/MAINT.prg"), "ZAP");
  const int close = LineNumberOf(scratch_.Path("inventry/MAINT.prg"), "CLOSE PROCEDURE");
  ASSERT_GT(zap, 0) << "the example's MAINT.prg has no ZAP line";
  ASSERT_GT(close, 0) << "the example's MAINT.prg has no CLOSE PROCEDURE line";
  const std::string z = std::to_string(zap);
  EXPECT_TRUE(std::regex_search(
      maint, std::regex("<tbody id=\"L" + z + "\" class=\"c\"><tr><th class=\"n\"><a href=\"#L" +
                        z + "\">" + z +
                        "</a></th><td class=\"s\">ZAP</td><td class=\"n\">[0-9]+</td>"
                        "<td class=\"o w\">\\*!!! Zarvo Does Not Use ZAP statment</td></tr>\\s*"
                        "<tr class=\"d\"><td></td><td colspan=\"3\"><span class=\"sev "
                        "warning\">warning</span> Zarvo Does Not Use ZAP statment <a "
                        "class=\"rule\" href=\"rules.html#zap-removed\">\\[zap-removed\\]</a>")))
      << maint;
  const std::string c = std::to_string(close);
  EXPECT_TRUE(std::regex_search(
      maint,
      std::regex("<tbody id=\"L" + c +
                 "\" class=\"c\"><tr><th class=\"n\" rowspan=\"2\"><a href=\"#L" + c + "\">" + c +
                 "</a></th><td class=\"s\" rowspan=\"2\">CLOSE PROCEDURE</td>"
                 "<td class=\"n\">[0-9]+</td><td class=\"o w\">\\*!!! Zarvo Requires Alias "
                 "to UNLOAD &lt;procedure_name&gt;</td></tr>\\s*"
                 "<tr><td class=\"n\">[0-9]+</td><td class=\"o p\">\\* UNLOAD \\?\\?\\?"
                 "</td></tr>")))
      << maint;
  EXPECT_NE(maint.find("<li><a href=\"#L" + z + "\">" + z + ":1</a>"), std::string::npos);

  // The program's script is text on the page, not an element.
  const std::string xss = Dom("inventry__XSS.prg.html");
  EXPECT_NE(xss.find("<td class=\"s\">? \"&lt;script&gt;alert(1)&lt;/script&gt;\"</td>"),
            std::string::npos)
      << xss;
  EXPECT_EQ(xss.find("<script"), std::string::npos);

  const std::string rules = Dom("rules.html");
  EXPECT_NE(rules.find("<section class=\"rule\" id=\"zap-removed\">"), std::string::npos);
}

}  // namespace
}  // namespace prg2zarvo
