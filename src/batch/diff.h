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

#include "batch/diagnostics.h"

namespace prg2zarvo {

// Appends the diff to `out`: "--- a/FROM" and "+++ b/TO" headers ahead of the
// first hunk, hunks with three lines of context, nothing at all when every
// source line came out unchanged. A source line is unchanged when exactly one
// output line was written for it and that line equals it. Memory is bounded
// by the largest hunk.
class DiffBuilder : public LineObserver {
 public:
  DiffBuilder(std::string from_path, std::string to_path, std::string& out);

  void SourceLine(std::string_view text) override;
  void OutputLine(std::size_t blank_count, std::string_view text) override;
  void EndSourceLine() override;

  // Writes the last hunk. Call once, after the last source line.
  void Finish();

 private:
  static constexpr std::size_t kContext = 3;

  struct Context {
    std::string text;
    long old_line;
    long new_line;
  };

  void StartHunk();
  void CloseHunk();

  std::string from_path_;
  std::string to_path_;
  std::string& out_;
  bool headers_written_ = false;

  std::string source_;
  std::vector<std::string> outputs_;
  long old_line_ = 0;  // source lines seen
  long new_line_ = 0;  // output lines seen

  std::deque<Context> before_;  // unchanged lines that may lead the next hunk
  bool in_hunk_ = false;
  long hunk_old_start_ = 0;
  long hunk_new_start_ = 0;
  long hunk_old_count_ = 0;
  long hunk_new_count_ = 0;
  std::vector<std::string> hunk_;  // each line with its ' ', '-' or '+' mark
  std::size_t trailing_context_ = 0;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_DIFF_H_
