// A unified diff from a source to its conversion, built while converting
// from the line mapping the converter reports (source line N and the output
// lines written for it), not by comparing two files.
#ifndef PRG2ZARVO_BATCH_DIFF_H_
#define PRG2ZARVO_BATCH_DIFF_H_

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "batch/diagnostic_collector.h"
#include "batch/spill.h"
#include "convert/line_writer.h"

namespace prg2zarvo {

// Writes the diff to `out`: "--- a/FROM" and "+++ b/TO" headers ahead of the
// first hunk, hunks with three lines of context, nothing at all when every
// source line came out unchanged. A source line is unchanged when exactly one
// output line was written for it and that line equals it. A hunk's lines
// wait in a SpillBuffer of `memory_limit` bytes until its header is known,
// so memory is bounded by the longest line, whatever the size of a hunk.
class DiffBuilder : public LineObserver {
 public:
  DiffBuilder(std::string from_path, std::string to_path, ByteSink& out,
              std::size_t memory_limit = kDefaultSpillMemory);

  void SourceLine(std::string_view text) override;
  void OutputLine(std::size_t blank_count, std::string_view text,
                  const LineOrigin& origin) override;
  void EndSourceLine(const Diagnostic* diagnostics, std::size_t count) override;

  // Writes the last hunk. Call once, after the last source line. Returns the
  // failure to keep a hunk or to write to `out`, if any.
  SystemError Finish();

 private:
  static constexpr std::size_t kContext = 3;

  struct Context {
    std::string text;
    long old_line;
    long new_line;
  };

  void StartHunk();
  // Adds a line to the hunk with its ' ', '-' or '+' mark.
  void AddToHunk(char mark, std::string_view text);
  // Writes the hunk with the first `trailing` lines of trailing_ as its end.
  void CloseHunk(std::size_t trailing);
  void Write(std::string_view bytes);

  std::string from_path_;
  std::string to_path_;
  ByteSink& out_;
  SystemError error_;
  bool headers_written_ = false;

  std::string source_;
  std::vector<std::string> outputs_;  // of the current source line; only the first outputs_count_
  std::size_t outputs_count_ = 0;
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

#endif  // PRG2ZARVO_BATCH_DIFF_H_
