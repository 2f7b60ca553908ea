/*
 * Checks three-way merges of a base, an edited text and a new conversion, and the counting and
 * rewriting of line ends. Most table rows give the three inputs and the exact bytes expected from
 * MergeEditedText, with line ends, byte-order mark and encoding. An outcome has two flags: merged
 * says that a text came out, clean that it holds no conflict. A conflict is therefore merged but
 * not clean, while a refusal is not merged and gives its reason in error.
 */
#include "batch/state/merge_text.h"

#include <gtest/gtest.h>

#include <string>

namespace prg2zarvo {
namespace {

// In the order edited, converted, base. The first two stand on the outer conflict markers; the
// third shows up only in the diff3 style.
const MergeLabels kLabels = {"edited X.pgm", "converted from X.prg", "base of X.pgm"};

TEST(MergeText, LineEndsAreCountedAndRewritten) {
  // The pairs end "a" and "d"; the single line feeds end "b" and the empty last line. The line
  // feed of a pair is not counted a second time.
  const LineEndCounts counts = CountLineEnds("a\r\nb\nc\rd\r\n\n");
  EXPECT_EQ(counts.dos, 2u);
  EXPECT_EQ(counts.line_feed, 2u);
  // A carriage return alone is no line end.
  EXPECT_EQ(WithLineEnds("a\r\nb\nc\rd", "\n"), "a\nb\nc\rd");
  // A pair that is already there stays one pair, and its carriage return is not doubled.
  EXPECT_EQ(WithLineEnds("a\r\nb\n\r\n", "\r\n"), "a\r\nb\r\n\r\n");
}

// What an editor changes in the whole file (line ends, the last line's end,
// a byte-order mark) merges as one change of its own: the edit's when it
// made it, else the conversion's; only real line edits can conflict.
TEST(MergeText, WholeFileChangesOfAnEditorAreSetAsideAndKept) {
  // Edits lie on lines far apart, "a" and "e", where a row expects a clean merge, so that the
  // whole-file change is the only thing that could get in the way. In the row with mixed ends,
  // four of the edit's five lines end in a line feed, so the merged text uses that throughout.
  const struct {
    const char* name;
    std::string base, edited, converted;
    bool clean;
    std::string merged;
  } kCases[] = {
      {"CR LF saved as LF, change far off", "a\r\nb\r\nc\r\nd\r\ne\r\n", "A\nb\nc\nd\ne\n",
       "a\r\nb\r\nc\r\nd\r\nE\r\n", true, "A\nb\nc\nd\nE\n"},
      {"LF saved as CR LF", "a\nb\nc\nd\ne\n", "a\r\nb\r\nc\r\nd\r\nE\r\n", "A\nb\nc\nd\ne\n", true,
       "A\r\nb\r\nc\r\nd\r\nE\r\n"},
      {"line ends of the edit mixed: most of its lines'", "a\r\nb\r\nc\r\nd\r\ne\r\n",
       "A\nb\nc\r\nd\ne\n", "a\r\nb\r\nc\r\nd\r\nE\r\n", true, "A\nb\nc\nd\nE\n"},
      {"the conversion's line ends changed, the edit's not", "a\r\nb\r\nc\r\nd\r\ne\r\n",
       "A\r\nb\r\nc\r\nd\r\ne\r\n", "a\nb\nc\nd\nE\n", true, "A\nb\nc\nd\nE\n"},
      {"a final line end the editor added", "a\nb\nc\nd\ne", "A\nb\nc\nd\ne\n", "a\nb\nc\nd\nE",
       true, "A\nb\nc\nd\nE\n"},
      {"a final line end the editor took off", "a\r\nb\r\nc\r\nd\r\ne\r\n", "A\r\nb\r\nc\r\nd\r\ne",
       "a\r\nb\r\nc\r\nd\r\nE\r\n", true, "A\r\nb\r\nc\r\nd\r\nE"},
      {"a byte-order mark the editor added, with LF", "a\r\nb\r\nc\r\nd\r\n",
       "\xEF\xBB\xBF"
       "A\nb\nc\nd\n",
       "a\r\nb\r\nc\r\nD\r\n", true,
       "\xEF\xBB\xBF"
       "A\nb\nc\nD\n"},
      {"a conflict in an edit saved as LF: markers in LF too", "a\r\nb\r\nc\r\n", "a\nB\nc\n",
       "a\r\nb2\r\nc\r\n", false,
       "a\n<<<<<<< edited X.pgm\nB\n=======\nb2\n>>>>>>> converted from X.prg\nc\n"},
      {"a conflict at a last line without its end keeps the markers' ends", "a\nb\nc", "a\nb\nC",
       "a\nb\nc2", false,
       "a\nb\n<<<<<<< edited X.pgm\nC\n=======\nc2\n>>>>>>> converted from X.prg\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const MergeOutcome outcome =
        MergeEditedText(c.base, c.edited, c.converted, kLabels, ConflictStyle::kMerge);
    // Holds for the conflict rows as well: they give a text with markers, and only clean is false.
    ASSERT_TRUE(outcome.merged) << outcome.error;
    EXPECT_EQ(outcome.clean, c.clean);
    EXPECT_EQ(outcome.text, c.merged);
  }
}

// The diff3 style shows the base's lines between the two sides.
TEST(MergeText, Diff3StyleShowsTheBase) {
  // All three texts use CR LF, and so must the markers. The same conflict in the other style would
  // lack the part that starts with the seven bars.
  const MergeOutcome outcome = MergeEditedText("a\r\nb\r\nc\r\n", "a\r\nB\r\nc\r\n",
                                               "a\r\nb2\r\nc\r\n", kLabels, ConflictStyle::kDiff3);
  ASSERT_TRUE(outcome.merged) << outcome.error;
  EXPECT_FALSE(outcome.clean);
  EXPECT_EQ(outcome.text,
            "a\r\n<<<<<<< edited X.pgm\r\nB\r\n||||||| base of X.pgm\r\nb\r\n=======\r\nb2\r\n"
            ">>>>>>> converted from X.prg\r\nc\r\n");
}

// "При" in cp866 and in UTF-8.
constexpr char kCp866[] = "\x8F\xE0\xA8";
// The cp866 bytes can't be taken for UTF-8, as 0x8F is a continuation byte and can't start a
// character.
constexpr char kUtf8[] = "\xD0\x9F\xD1\x80\xD0\xB8";

// Texts in different encodings merge as UTF-8 and come out in the edited
// file's encoding, or not at all, with the reason.
TEST(MergeText, TextsInDifferentEncodingsMergeDecoded) {
  // Strings, because the rows join them to literals with +, which two char pointers don't allow.
  const std::string cp866 = kCp866;
  const std::string utf8 = kUtf8;
  const struct {
    const char* name;
    std::string base, edited, converted;
    // The code page for the texts that are not UTF-8; an empty name means that it is not known.
    const char* code_page;
    std::string merged;  // empty: refused
    std::string error;
  } kCases[] = {
      {"an edit re-saved in UTF-8", "? '" + cp866 + "'\nb\nc\nd\n",
       "? '" + utf8 + "' && hand\nb\nc\nd\n", "? '" + cp866 + "'\nb\nc\nD\n", "cp866",
       "? '" + utf8 + "' && hand\nb\nc\nD\n", ""},
      {"a source re-saved in UTF-8, the edit still in cp866", "? '" + cp866 + "'\nb\nc\nd\n",
       "? '" + cp866 + "' && hand\nb\nc\nd\n", "? '" + utf8 + "'\nb\nc\n" + utf8 + "\n", "cp866",
       "? '" + cp866 + "' && hand\nb\nc\n" + cp866 + "\n", ""},
      {"no code page known", "? '" + cp866 + "'\nb\n", "? '" + utf8 + "'\nB\n",
       "? '" + cp866 + "'\nb\n", "", "",
       "the edited file is in UTF-8 and the text prg2zarvo wrote is not, and the code page of "
       "its source is not known: --encoding or encoding in prg2zarvo.toml names it"},
      {"a character the edit's code page has not", "? '" + cp866 + "'\nb\nc\nd\n",
       "? '" + cp866 + "' && hand\nb\nc\nd\n", "? '" + utf8 + "'\nb\nc\n\xC3\xA9\n", "cp866", "",
       "the merged text holds a character that cp866, the edited file's code page, has not "
       "(line 4)"},
      {"a byte that is no character", "a\nb\n\x80\n", "a\n" + utf8 + "\nc\n", "a\nb\n\x80\n",
       "ASCII", "",
       "the edited file is in UTF-8 and the text prg2zarvo wrote is not, and its base holds a "
       "byte that is no character of ASCII (line 3)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const MergeOutcome outcome =
        MergeEditedText(c.base, c.edited, c.converted, kLabels, ConflictStyle::kMerge, c.code_page);
    // An empty expected text stands for a refusal, so a row can't expect a merge whose result is
    // empty.
    EXPECT_EQ(outcome.merged, !c.merged.empty()) << outcome.error;
    EXPECT_EQ(outcome.text, c.merged);
    EXPECT_EQ(outcome.error, c.error);
  }
}

}  // namespace
}  // namespace prg2zarvo
