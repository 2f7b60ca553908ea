// A unified diff from a source to its conversion, in git's form, built while
// converting: from the bytes of each source line as the source holds them
// and the bytes written for it, not by comparing two files.
#ifndef PRG2ZARVO_BATCH_COLLECT_DIFF_H_
#define PRG2ZARVO_BATCH_COLLECT_DIFF_H_

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "batch/collect/diagnostic_collector.h"
#include "batch/collect/source_tap.h"
#include "batch/core/spill.h"
#include "convert/line_writer.h"

namespace prg2zarvo {

// Writes to `out` the diff that turns the source FROM into the output TO, to
// be applied with `patch -p1` or `git apply` where the paths lead: a header
// "diff --git a/FROM b/TO" with "copy from"/"copy to" (the source stays),
// then, unless the bytes are the same, "--- a/FROM" and "+++ b/TO" and hunks
// with three lines of context. Paths are quoted as git quotes them; one
// that holds a blank is also quoted on the "diff --git" line and followed
// by a tab on the ---/+++ lines, so that patch finds where it ends. Lines are
// what the tools take them to be: bytes up to a line feed, carriage returns
// included, so that applying the diff gives the output byte for byte (DOS
// line ends, a carriage return or line feed inside a program line, NULs
// and what follows an end-of-file mark); "\ No newline at end of file"
// follows the source's last line when it has no line feed.
//
// Source and output are compared in pieces that end where a source line
// and its output both end in a line feed; a piece that differs is written
// as its source lines taken out and its output lines put in. A hunk's lines
// wait in a SpillBuffer of `memory_limit` bytes until its header is known,
// so memory is bounded by the longest line, whatever the size of a hunk.
class DiffBuilder : public LineObserver {
 public:
  // `source` is the tap the reader reads the source through; every output
  // line ends in `line_end`.
  DiffBuilder(std::string from_path, std::string to_path, SourceTap& source,
              std::string_view line_end, ByteSink& out,
              std::size_t memory_limit = kDefaultSpillMemory);

  // Bytes that stand ahead of the first line both in the source and in the
  // output, where the reader does not see them (a byte-order mark). Call
  // before the first line.
  void Lead(std::string_view bytes);

  void SourceLine(std::string_view text) override;
  void OutputLine(std::size_t blank_count, std::string_view text,
                  const LineOrigin& origin) override;
  void EndSourceLine(const Diagnostic* diagnostics, std::size_t count) override;

  // Reads the rest of the source (behind an end-of-file mark) through the
  // tap and writes the last hunk. Call once, after the last source line.
  // Returns the failure to keep a hunk or to write to `out`, if any; a
  // failed read is the tap's (SourceTap::failed).
  SystemError Finish();

 private:
  static constexpr std::size_t kContext = 3;

  struct Context {
    std::string text;  // with its line feed
    long old_line;
    long new_line;
  };

  // One side of the piece being compared: its bytes not yet in the hunk
  // (while the piece is the same on both sides, all of them), of which the
  // first `written` are, how far past them no line feed stands, and
  // whether the piece has any and ends in a line feed.
  struct Side {
    void Append(std::string_view more);
    void Clear();

    std::string bytes;
    std::size_t written = 0;
    std::size_t searched = 0;
    bool empty = true;
    bool ends_in_line_feed = false;
  };

  // Adds bytes of the source to the piece; a late line feed (see
  // SourceTap::TakeLine) may end the piece of the line before.
  void AddSourceBytes(std::string_view bytes, bool late_line_feed);
  // Ends the piece when its source and its output both end in a line feed
  // (or the output is empty): the source line ended there.
  void EndPieceIfBothEnded();
  // Compares what came of the piece since the last call; once it differs,
  // writes its complete lines to the hunk.
  void Compare();
  // Writes the lines of `side` that end in a line feed (with `all`, the
  // last one without too) with `mark` ('-' or '+').
  void WriteLines(char mark, Side& side, bool all);
  // Ends the piece: its lines as context when it came out the same, as
  // changes otherwise.
  void EndPiece();

  void AddContext(std::string_view line);
  void AddChange(char mark, std::string_view line);
  void StartHunk();
  // Adds a line to the hunk with its ' ', '-' or '+' mark.
  void AddToHunk(char mark, std::string_view line);
  // Writes the hunk with the first `trailing` lines of trailing_ as its end.
  void CloseHunk(std::size_t trailing);
  void WriteHeaders(bool with_hunks);
  void Write(std::string_view bytes);

  std::string from_path_;
  std::string to_path_;
  SourceTap& source_;
  std::string line_end_;
  ByteSink& out_;
  SystemError error_;
  bool headers_written_ = false;

  Side source_side_;
  Side output_side_;
  std::size_t compared_ = 0;  // bytes of the piece that are the same on both sides
  bool differs_ = false;
  long old_line_ = 0;  // source lines seen
  long new_line_ = 0;  // output lines seen

  std::deque<Context> before_;  // unchanged lines that may lead the next hunk
  bool in_hunk_ = false;
  long hunk_old_start_ = 0;
  long hunk_new_start_ = 0;
  long hunk_old_count_ = 0;  // of the lines in body_
  long hunk_new_count_ = 0;
  SpillBuffer body_;  // the hunk's lines up to its last change
  // Unchanged lines behind the hunk's last change: they end it when no
  // change follows soon enough.
  std::deque<Context> trailing_;
  std::string line_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_COLLECT_DIFF_H_
