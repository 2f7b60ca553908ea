#include "lsp/text_document.h"

#include <gtest/gtest.h>

#include "lsp/uri.h"

namespace prg2zarvo {
namespace {

constexpr PositionEncoding kUtf8 = PositionEncoding::kUtf8;
constexpr PositionEncoding kUtf16 = PositionEncoding::kUtf16;

TEST(Positions, CountBytesOrUtf16UnitsAsNegotiated) {
  // "a", e-acute (2 bytes, 1 unit), a box-drawing character (3 bytes, 1
  // unit), G clef (4 bytes, 2 units), "b".
  const std::string line =
      "a\xC3\xA9\xE2\x94\x80\xF0\x9D\x84\x9E"
      "b";
  struct Case {
    long character;
    PositionEncoding encoding;
    std::size_t offset;
  } cases[] = {
      {0, kUtf8, 0},
      {1, kUtf8, 1},
      {3, kUtf8, 3},
      {10, kUtf8, 10},
      {11, kUtf8, 11},
      {0, kUtf16, 0},
      {1, kUtf16, 1},
      {2, kUtf16, 3},
      {3, kUtf16, 6},
      {5, kUtf16, 10},
      {6, kUtf16, 11},
      {99, kUtf16, 11},
      // Inside a character: its end.
      {4, kUtf16, 10},
      {2, kUtf8, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ByteOffsetOf(line, c.character, c.encoding), c.offset) << c.character;
  }
  EXPECT_EQ(CharacterOf(line, 10, kUtf16), 5);
  EXPECT_EQ(CharacterOf(line, 10, kUtf8), 10);
  // A byte that starts no character (cp437 text the editor kept as bytes)
  // counts as one unit.
  EXPECT_EQ(ByteOffsetOf("\x82x", 1, kUtf16), 1u);
  EXPECT_EQ(CharacterOf("\xC3", 1, kUtf16), 1);
}

TEST(TextDocument, AppliesIncrementalChangesAcrossLines) {
  TextDocument document("sele 2\r\nuse A\nskip\n");
  EXPECT_EQ(document.line_count(), 4);
  EXPECT_EQ(document.Line(0), "sele 2");
  EXPECT_EQ(document.Line(1), "use A");
  EXPECT_EQ(document.Line(3), "");
  struct Case {
    Position start, end;
    std::string text;
    std::string expected;
  } cases[] = {
      {{0, 0}, {0, 4}, "SELECT", "SELECT 2\r\nuse A\nskip\n"},
      {{0, 6}, {1, 5}, "", "sele 2\nskip\n"},
      {{2, 0}, {2, 0}, "go top\n", "sele 2\r\nuse A\ngo top\nskip\n"},
      // Past the end of a line and of the text: clamped.
      {{1, 40}, {9, 0}, "", "sele 2\r\nuse A"},
  };
  for (const Case& c : cases) {
    TextDocument changed(document.text());
    changed.Replace(c.start, c.end, c.text, kUtf16);
    EXPECT_EQ(changed.text(), c.expected) << c.text;
  }
}

TEST(Uri, NamesAbsolutePathsAndRefusesTheRest) {
  struct Case {
    std::string uri;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///work/app/MAIN.prg", "/work/app/MAIN.prg"},
      {"file://localhost/a%20b/C%2B.PRG", "/a b/C+.PRG"},
      {"file:///work/app/../../etc/passwd", "/etc/passwd"},
      {"file:///a/./b//c", "/a/b/c"},
      {"untitled:Untitled-1", std::nullopt},
      {"file://server/share/x", std::nullopt},
      {"file:///a%00b", std::nullopt},
      {"file:///a%4", std::nullopt},
      {"file:///a%zz", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PathOfUri(c.uri), c.path) << c.uri;
  EXPECT_EQ(UriOfPath("/a b/\xC3\xA9.prg"), "file:///a%20b/%C3%A9.prg");
  EXPECT_EQ(PathOfUri(UriOfPath("/x y/%z")), "/x y/%z");
  EXPECT_TRUE(IsInside("/work/app/A.prg", "/work/app"));
  EXPECT_TRUE(IsInside("/work/app", "/work/app"));
  EXPECT_FALSE(IsInside("/work/application/A.prg", "/work/app"));
  EXPECT_TRUE(IsInside("/etc/passwd", "/"));
}

TEST(Uri, RoundTripsEscapesSpacesAndNamesBeyondAscii) {
  // As clients spell them: escapes in either case, characters left as
  // they are that need none.
  struct Case {
    std::string uri;
    std::string path;
  } cases[] = {
      {"file:///w/my%20app/caf%c3%a9/MAIN.pgm", "/w/my app/caf\xC3\xA9/MAIN.pgm"},
      {"file:///w/my%20app/caf%C3%A9/MAIN.pgm", "/w/my app/caf\xC3\xA9/MAIN.pgm"},
      {"file:///w/%E6%97%A5%E6%9C%AC/a%2Bb%25c%23d.prg", "/w/\xE6\x97\xA5\xE6\x9C\xAC/a+b%c#d.prg"},
      {"file:///w/a+b/(x)%5By%5D.prg", "/w/a+b/(x)[y].prg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathOfUri(c.uri, UriPaths::kPosix), c.path) << c.uri;
    EXPECT_EQ(PathOfUri(UriOfPath(c.path, UriPaths::kPosix), UriPaths::kPosix), c.path) << c.uri;
  }
  // The one spelling the server writes escapes all but "/-_.~" and
  // letters and digits, upper case.
  EXPECT_EQ(UriOfPath("/w/a+b/(x)#.prg", UriPaths::kPosix), "file:///w/a%2Bb/%28x%29%23.prg");
}

TEST(Uri, WindowsDriveLettersMapToWindowsPaths) {
  struct Case {
    std::string uri;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///C:/Users/ana/app/MAIN.prg", "C:/Users/ana/app/MAIN.prg"},
      // The colon escaped and the letter in lower case, as some clients
      // write them.
      {"file:///c%3A/Users/ana/my%20app/MAIN.prg", "C:/Users/ana/my app/MAIN.prg"},
      {"file:///d:/a/../b/./c%5Cd.prg", "D:/b/c/d.prg"},
      {"file:///C:", "C:/"},
      {"file:///C:/../..", "C:/"},
      // No drive: nothing a Windows path can be.
      {"file:///work/app/MAIN.prg", std::nullopt},
      {"file:///1:/x", std::nullopt},
      {"file://server/share/x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PathOfUri(c.uri, UriPaths::kWindows), c.path) << c.uri;
  EXPECT_EQ(UriOfPath("c:\\Users\\ana b\\\xC3\xA9.prg", UriPaths::kWindows),
            "file:///C:/Users/ana%20b/%C3%A9.prg");
  EXPECT_EQ(PathOfUri(UriOfPath("C:/x y/z.pgm", UriPaths::kWindows), UriPaths::kWindows),
            "C:/x y/z.pgm");
  EXPECT_TRUE(IsInside("C:/work/A.prg", "C:/"));
  EXPECT_TRUE(IsInside("C:/work/A.prg", "C:/work"));
  EXPECT_FALSE(IsInside("C:/workshop/A.prg", "C:/work"));
}

}  // namespace
}  // namespace prg2zarvo
