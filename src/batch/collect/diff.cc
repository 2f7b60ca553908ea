#include "batch/collect/diff.h"

#include <algorithm>
#include <cstring>

#include "batch/core/name_quoting.h"

namespace prg2zarvo {

namespace {

constexpr std::size_t kDropBytes = 1 << 16;
constexpr std::string_view kNoNewline = "\\ No newline at end of file\n";

// A hunk range as diff writes it: "START" for one line, "START,COUNT"
// otherwise, and the line ahead of the range for an empty one.
std::string Range(long start, long count) {
  if (count == 1) return std::to_string(start);
  if (count == 0) return std::to_string(start - 1) + ",0";
  return std::to_string(start) + "," + std::to_string(count);
}

// A path as the diff names it below a/ and b/: relative, as git keeps them.
std::string RelativePath(std::string path) {
  path.erase(0, path.find_first_not_of('/'));
  return path;
}

// The name on a ---/+++ line, followed by a tab when it holds a blank so
// that patch does not take the blank for its end.
std::string FileLine(std::string_view marker, const std::string& name) {
  std::string line(marker);
  line += name;
  if (name.find(' ') != std::string::npos) line += '\t';
  line += '\n';
  return line;
}

// A name on the "diff --git" line: as git quotes it, and between quotes
// also when it holds a blank, since without ---/+++ lines (a copy that
// changes nothing) patch takes the names from this line and cannot tell
// where a name with a blank ends; git reads the quoted name alike.
std::string HeaderName(const std::string& name) {
  std::string quoted = GitQuotedName(name);
  if (quoted.size() == name.size() && name.find(' ') != std::string::npos) {
    quoted = "\"" + quoted + "\"";
  }
  return quoted;
}

}  // namespace

DiffBuilder::DiffBuilder(std::string from_path, std::string to_path, SourceTap& source,
                         std::string_view line_end, ByteSink& out, std::size_t memory_limit)
    : from_path_(RelativePath(std::move(from_path))),
      to_path_(RelativePath(std::move(to_path))),
      source_(source),
      line_end_(line_end),
      out_(out),
      body_(memory_limit) {}

void DiffBuilder::Side::Append(std::string_view more) {
  if (more.empty()) return;
  bytes.append(more.data(), more.size());
  empty = false;
  ends_in_line_feed = more.back() == '\n';
}

void DiffBuilder::Side::Clear() {
  // Cleared, not replaced: the bytes keep their room for the next piece.
  bytes.clear();
  written = 0;
  searched = 0;
  empty = true;
  ends_in_line_feed = false;
}

void DiffBuilder::Lead(std::string_view bytes) {
  source_side_.Append(bytes);
  output_side_.Append(bytes);
  Compare();
}

void DiffBuilder::SourceLine(std::string_view text) {
  bool late_line_feed = false;
  const std::string_view bytes = source_.TakeLine(text, &late_line_feed);
  AddSourceBytes(bytes, late_line_feed);
}

void DiffBuilder::AddSourceBytes(std::string_view bytes, bool late_line_feed) {
  if (late_line_feed) {
    // The line feed ends the line before, whose piece may end with it.
    source_side_.Append(bytes.substr(0, 1));
    Compare();
    EndPieceIfBothEnded();
    bytes.remove_prefix(1);
  }
  source_side_.Append(bytes);
  Compare();
}

void DiffBuilder::OutputLine(std::size_t blank_count, std::string_view text,
                             const LineOrigin& /*origin*/) {
  line_.assign(blank_count, ' ');
  line_.append(text.data(), text.size());
  line_ += line_end_;
  output_side_.Append(line_);
  Compare();
}

void DiffBuilder::EndSourceLine(const Diagnostic* /*diagnostics*/, std::size_t /*count*/) {
  EndPieceIfBothEnded();
}

void DiffBuilder::EndPieceIfBothEnded() {
  if (source_side_.ends_in_line_feed && (output_side_.empty || output_side_.ends_in_line_feed)) {
    EndPiece();
  }
}

void DiffBuilder::Compare() {
  if (!differs_) {
    const std::size_t common = std::min(source_side_.bytes.size(), output_side_.bytes.size());
    if (std::memcmp(source_side_.bytes.data() + compared_, output_side_.bytes.data() + compared_,
                    common - compared_) != 0) {
      differs_ = true;
    } else {
      compared_ = common;
    }
  }
  if (!differs_) return;
  WriteLines('-', source_side_, false);
  // Output lines wait while a source line of the piece is not complete, so
  // that a change reads as the source taken out, then the output put in;
  // past kDropBytes they go all the same, so that memory stays bounded.
  if (source_side_.written == source_side_.bytes.size() ||
      output_side_.bytes.size() >= kDropBytes) {
    WriteLines('+', output_side_, false);
  }
}

void DiffBuilder::WriteLines(char mark, Side& side, bool all) {
  const std::string_view bytes = side.bytes;
  std::size_t start = side.written;
  // A line without its line feed yet (all of a file whose lines end in
  // carriage returns alone) is looked through once, not again at each call.
  std::size_t from = std::max(start, side.searched);
  for (;;) {
    const std::size_t line_feed = bytes.find('\n', from);
    if (line_feed == std::string_view::npos) break;
    AddChange(mark, bytes.substr(start, line_feed + 1 - start));
    start = from = line_feed + 1;
  }
  side.searched = bytes.size();
  if (all && start < bytes.size()) {
    AddChange(mark, bytes.substr(start));
    start = bytes.size();
  }
  // Lines written are dropped (in one go once they are many, so that each
  // byte moves a bounded number of times): a piece that differs holds no
  // more than the line being read or written.
  if (start == bytes.size() || start >= kDropBytes) {
    side.bytes.erase(0, start);
    side.searched -= start;
    start = 0;
  }
  side.written = start;
}

void DiffBuilder::EndPiece() {
  const std::string_view source = source_side_.bytes;
  if (!differs_ && source.size() == output_side_.bytes.size()) {
    for (std::size_t start = 0; start < source.size();) {
      const std::size_t line_feed = std::min(source.find('\n', start), source.size() - 1);
      AddContext(source.substr(start, line_feed + 1 - start));
      start = line_feed + 1;
    }
  } else {
    WriteLines('-', source_side_, true);
    WriteLines('+', output_side_, true);
  }
  source_side_.Clear();
  output_side_.Clear();
  compared_ = 0;
  differs_ = false;
}

void DiffBuilder::Write(std::string_view bytes) {
  if (!error_ && !out_.Write(bytes.data(), bytes.size())) error_ = FailureOf(out_);
}

void DiffBuilder::AddContext(std::string_view line) {
  ++old_line_;
  ++new_line_;
  if (!in_hunk_) {
    before_.push_back({std::string(line), old_line_, new_line_});
    if (before_.size() > kContext) before_.pop_front();
    return;
  }
  trailing_.push_back({std::string(line), old_line_, new_line_});
  if (trailing_.size() > 2 * kContext) {
    // Far enough from the last change: the hunk ends, and the last kContext
    // unchanged lines may lead the next one.
    CloseHunk(kContext);
    for (std::size_t i = trailing_.size() - kContext; i < trailing_.size(); ++i) {
      before_.push_back(std::move(trailing_[i]));
    }
    trailing_.clear();
  }
}

void DiffBuilder::AddChange(char mark, std::string_view line) {
  if (!in_hunk_) {
    StartHunk();
  } else {
    for (const Context& context : trailing_) AddToHunk(' ', context.text);
    trailing_.clear();
  }
  AddToHunk(mark, line);
  if (mark == '-') {
    ++old_line_;
  } else {
    ++new_line_;
  }
}

void DiffBuilder::AddToHunk(char mark, std::string_view line) {
  line_.clear();
  line_ += mark;
  line_ += line;
  if (line.empty() || line.back() != '\n') {
    line_ += '\n';
    line_ += kNoNewline;
  }
  body_.Append(line_);
  if (mark != '+') ++hunk_old_count_;
  if (mark != '-') ++hunk_new_count_;
}

void DiffBuilder::StartHunk() {
  in_hunk_ = true;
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
  if (!headers_written_) WriteHeaders(true);
  Write("@@ -" + Range(hunk_old_start_, hunk_old_count_) + " +" +
        Range(hunk_new_start_, hunk_new_count_) + " @@\n");
  if (!error_) error_ = body_.error();
  if (!error_) error_ = body_.CopyTo(out_);
  body_.Clear();
  in_hunk_ = false;
}

void DiffBuilder::WriteHeaders(bool with_hunks) {
  const std::string from = GitQuotedName("a/" + from_path_);
  const std::string to = GitQuotedName("b/" + to_path_);
  Write("diff --git " + HeaderName("a/" + from_path_) + " " + HeaderName("b/" + to_path_) + "\n");
  Write("copy from " + GitQuotedName(from_path_) + "\n");
  Write("copy to " + GitQuotedName(to_path_) + "\n");
  if (with_hunks) {
    Write(FileLine("--- ", from));
    Write(FileLine("+++ ", to));
  }
  headers_written_ = true;
}

SystemError DiffBuilder::Finish() {
  // The output is complete: a source that goes on past it differs.
  for (;;) {
    bool late_line_feed = false;
    const std::string_view rest = source_.TakeRest(&late_line_feed);
    if (rest.empty()) break;
    AddSourceBytes(rest, late_line_feed);
    if (!differs_ && source_side_.bytes.size() > output_side_.bytes.size()) {
      differs_ = true;
      Compare();
    }
  }
  EndPiece();
  if (in_hunk_) {
    CloseHunk(kContext);
    trailing_.clear();
  }
  if (!headers_written_) WriteHeaders(false);
  return error_;
}

}  // namespace prg2zarvo
