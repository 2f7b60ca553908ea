#include "batch/diff.h"

namespace prg2zarvo {

namespace {

// A hunk range as diff writes it: "START" for one line, "START,COUNT"
// otherwise, and the line ahead of the range for an empty one.
std::string Range(long start, long count) {
  if (count == 1) return std::to_string(start);
  if (count == 0) return std::to_string(start - 1) + ",0";
  return std::to_string(start) + "," + std::to_string(count);
}

}  // namespace

DiffBuilder::DiffBuilder(std::string from_path, std::string to_path, std::string& out)
    : from_path_(std::move(from_path)), to_path_(std::move(to_path)), out_(out) {}

void DiffBuilder::SourceLine(std::string_view text) {
  source_.assign(text);
  outputs_.clear();
}

void DiffBuilder::OutputLine(std::size_t blank_count, std::string_view text) {
  std::string line(blank_count, ' ');
  line += text;
  outputs_.push_back(std::move(line));
}

void DiffBuilder::StartHunk() {
  in_hunk_ = true;
  hunk_.clear();
  hunk_old_start_ = old_line_ + 1;
  hunk_new_start_ = new_line_ + 1;
  hunk_old_count_ = 0;
  hunk_new_count_ = 0;
  if (!before_.empty()) {
    hunk_old_start_ = before_.front().old_line;
    hunk_new_start_ = before_.front().new_line;
  }
  for (Context& context : before_) {
    hunk_.push_back(" " + context.text);
    ++hunk_old_count_;
    ++hunk_new_count_;
  }
  before_.clear();
  trailing_context_ = 0;
}

void DiffBuilder::CloseHunk() {
  // Only kContext lines of trailing context belong to the hunk.
  while (trailing_context_ > kContext) {
    hunk_.pop_back();
    --hunk_old_count_;
    --hunk_new_count_;
    --trailing_context_;
  }
  if (!headers_written_) {
    out_ += "--- a/" + from_path_ + "\n";
    out_ += "+++ b/" + to_path_ + "\n";
    headers_written_ = true;
  }
  out_ += "@@ -" + Range(hunk_old_start_, hunk_old_count_) + " +" +
          Range(hunk_new_start_, hunk_new_count_) + " @@\n";
  for (const std::string& line : hunk_) {
    out_ += line;
    out_ += '\n';
  }
  hunk_.clear();
  in_hunk_ = false;
}

void DiffBuilder::EndSourceLine() {
  const bool unchanged = outputs_.size() == 1 && outputs_[0] == source_;
  if (unchanged) {
    ++old_line_;
    ++new_line_;
    if (in_hunk_) {
      hunk_.push_back(" " + source_);
      ++hunk_old_count_;
      ++hunk_new_count_;
      ++trailing_context_;
      if (trailing_context_ > 2 * kContext) {
        // Far enough from the last change: the hunk ends, and the last
        // kContext unchanged lines may lead the next one.
        const std::size_t keep = kContext;
        for (std::size_t i = hunk_.size() - keep; i < hunk_.size(); ++i) {
          const long back = static_cast<long>(hunk_.size() - i) - 1;
          before_.push_back({hunk_[i].substr(1), old_line_ - back, new_line_ - back});
        }
        CloseHunk();
      }
    } else {
      before_.push_back({source_, old_line_, new_line_});
      if (before_.size() > kContext) before_.pop_front();
    }
    return;
  }
  if (!in_hunk_) StartHunk();
  trailing_context_ = 0;
  hunk_.push_back("-" + source_);
  ++hunk_old_count_;
  ++old_line_;
  for (std::string& line : outputs_) {
    hunk_.push_back("+" + line);
    ++hunk_new_count_;
    ++new_line_;
  }
}

void DiffBuilder::Finish() {
  if (in_hunk_) CloseHunk();
}

}  // namespace prg2zarvo
