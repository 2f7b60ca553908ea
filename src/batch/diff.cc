/*
 * Turns each source line and the output lines reported for it into unified diff hunks in a single
 * pass. Unchanged lines wait in one of two queues, ahead of a hunk or behind its last change,
 * until a later line decides whether they become context, while a hunk's own lines gather in a
 * spill buffer until it closes. The calls must come as SourceLine, its OutputLines, then
 * EndSourceLine, with Finish after the last source line.
 */
#include "batch/diff.h"

namespace prg2zarvo {

namespace {

// A hunk range as diff writes it: "START" for one line, "START,COUNT"
// otherwise, and the line ahead of the range for an empty one.
std::string Range(long start, long count) {
  if (count == 1) return std::to_string(start);
  // With start 1 and count 0 this gives "0,0".
  if (count == 0) return std::to_string(start - 1) + ",0";
  return std::to_string(start) + "," + std::to_string(count);
}

}  // namespace

DiffBuilder::DiffBuilder(std::string from_path, std::string to_path, ByteSink& out,
                         std::size_t memory_limit)
    : from_path_(std::move(from_path)),
      to_path_(std::move(to_path)),
      out_(out),
      body_(memory_limit) {}

void DiffBuilder::SourceLine(std::string_view text) {
  source_.assign(text);
  outputs_count_ = 0;
}

void DiffBuilder::OutputLine(std::size_t blank_count, std::string_view text,
                             const LineOrigin& /*origin*/) {
  // Strings left from earlier source lines are overwritten, so the vector grows only when a line
  // has more outputs than any before it.
  if (outputs_count_ == outputs_.size()) outputs_.emplace_back();
  std::string& line = outputs_[outputs_count_++];
  line.assign(blank_count, ' ');
  line += text;
}

void DiffBuilder::Write(std::string_view bytes) {
  // The first failure is kept, and nothing more is written to out_ after it.
  if (!error_ && !out_.Write(bytes.data(), bytes.size())) error_ = FailureOf(out_);
}

void DiffBuilder::AddToHunk(char mark, std::string_view text) {
  line_.clear();
  line_ += mark;
  line_ += text;
  line_ += '\n';
  body_.Append(line_);
  if (mark != '+') ++hunk_old_count_;
  if (mark != '-') ++hunk_new_count_;
}

void DiffBuilder::StartHunk() {
  in_hunk_ = true;
  // The counters still stand at the line ahead of the change, so this must run before the caller
  // advances them.
  hunk_old_start_ = old_line_ + 1;
  hunk_new_start_ = new_line_ + 1;
  hunk_old_count_ = 0;
  hunk_new_count_ = 0;
  if (!before_.empty()) {
    hunk_old_start_ = before_.front().old_line;
    hunk_new_start_ = before_.front().new_line;
  }
  for (const Context& context : before_) AddToHunk(' ', context.text);
  before_.clear();
}

void DiffBuilder::CloseHunk(std::size_t trailing) {
  for (std::size_t i = 0; i < trailing && i < trailing_.size(); ++i) {
    AddToHunk(' ', trailing_[i].text);
  }
  if (!headers_written_) {
    Write("--- a/" + from_path_ + "\n");
    Write("+++ b/" + to_path_ + "\n");
    headers_written_ = true;
  }
  Write("@@ -" + Range(hunk_old_start_, hunk_old_count_) + " +" +
        Range(hunk_new_start_, hunk_new_count_) + " @@\n");
  if (!error_) error_ = body_.error();
  if (!error_) error_ = body_.CopyTo(out_);
  body_.Clear();
  in_hunk_ = false;
}

void DiffBuilder::EndSourceLine(const Diagnostic* /*diagnostics*/, std::size_t /*count*/) {
  const bool unchanged = outputs_count_ == 1 && outputs_[0] == source_;
  if (unchanged) {
    ++old_line_;
    ++new_line_;
    if (in_hunk_) {
      trailing_.push_back({source_, old_line_, new_line_});
      // Six unchanged lines between two changes keep them in one hunk. The seventh closes it:
      // three end the hunk, three move to before_, and the middle one is dropped.
      if (trailing_.size() > 2 * kContext) {
        // Far enough from the last change: the hunk ends, and the last
        // kContext unchanged lines may lead the next one.
        CloseHunk(kContext);
        for (std::size_t i = trailing_.size() - kContext; i < trailing_.size(); ++i) {
          before_.push_back(std::move(trailing_[i]));
        }
        trailing_.clear();
      }
    } else {
      before_.push_back({source_, old_line_, new_line_});
      if (before_.size() > kContext) before_.pop_front();
    }
    return;
  }
  if (!in_hunk_) {
    StartHunk();
  } else {
    // These lines turn out to lie between two changes, so all of them belong in the hunk.
    for (const Context& context : trailing_) AddToHunk(' ', context.text);
    trailing_.clear();
  }
  AddToHunk('-', source_);
  ++old_line_;
  for (std::size_t i = 0; i < outputs_count_; ++i) {
    AddToHunk('+', outputs_[i]);
    ++new_line_;
  }
}

SystemError DiffBuilder::Finish() {
  if (in_hunk_) {
    CloseHunk(kContext);
    trailing_.clear();
  }
  return error_;
}

}  // namespace prg2zarvo
