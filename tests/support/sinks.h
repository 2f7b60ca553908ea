// Sinks of the tests: the converter's output lines dropped or kept, and
// bytes written to a disk that fills up.
#ifndef PRG2ZARVO_TESTS_SUPPORT_SINKS_H_
#define PRG2ZARVO_TESTS_SUPPORT_SINKS_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/byte_stream.h"
#include "rules/output_sink.h"
#include "support/statement_rows.h"

namespace prg2zarvo::test_support {

// Drops every output line, counting them.
class DiscardingSink : public OutputSink {
 public:
  void WriteOutputLine(std::size_t, std::string_view, const LineOrigin&) override { ++lines_; }
  long lines() const { return lines_; }

 private:
  long lines_ = 0;
};

// The origin as one short text: "«CLOSE PROCEDURE» warning unload-name
// ahead" (the statement row by its name, see RowName), "picture warning
// picture-logical ahead".
inline std::string DescribeOrigin(const LineOrigin& origin) {
  std::string text =
      origin.producer == LineProducer::kPicture ? "picture" : "«" + RowName(origin.row) + "»";
  switch (origin.kind) {
    case LineKind::kStatement:
      text += " statement";
      break;
    case LineKind::kWarning:
      text += " warning";
      break;
    case LineKind::kPlaceholder:
      text += " placeholder";
      break;
    case LineKind::kBlanked:
      text += " blanked";
      break;
  }
  if (origin.rule != Rule::kNone) text.append(" ").append(RuleId(origin.rule));
  text += origin.is_output_statement ? " output" : " ahead";
  return text;
}

// Keeps every output line written, with its blank count and origin.
class CollectingSink : public OutputSink {
 public:
  struct WrittenLine {
    std::size_t blank_count;
    std::string text;
    LineOrigin origin;
  };

  void WriteOutputLine(std::size_t blank_count, std::string_view text,
                       const LineOrigin& origin) override {
    written_.push_back({blank_count, std::string(text), origin});
  }

  // The lines written so far, as written.
  const std::vector<WrittenLine>& written() const { return written_; }

  // The lines written so far, each its blanks followed by its text; clears them.
  std::vector<std::string> TakeLines() {
    std::vector<std::string> lines;
    for (const WrittenLine& line : std::exchange(written_, {})) {
      lines.push_back(std::string(line.blank_count, ' ').append(line.text));
    }
    return lines;
  }
  // Each line written so far followed by " | " and its origin; clears them.
  std::vector<std::string> TakeLinesWithOrigins() {
    std::vector<std::string> lines;
    for (const WrittenLine& line : std::exchange(written_, {})) {
      lines.push_back(std::string(line.blank_count, ' ')
                          .append(line.text)
                          .append(" | ")
                          .append(DescribeOrigin(line.origin)));
    }
    return lines;
  }
  // The origins of the lines written so far, as DescribeOrigin gives them;
  // clears the lines.
  std::vector<std::string> TakeOrigins() {
    std::vector<std::string> origins;
    for (const WrittenLine& line : std::exchange(written_, {})) {
      origins.push_back(DescribeOrigin(line.origin));
    }
    return origins;
  }

 private:
  std::vector<WrittenLine> written_;
};

// Keeps every output line written with its origin, and every source line
// report as one text, in the order they came.
class RecordingSink : public CollectingSink {
 public:
  void EndSourceLine(const SourceLineReport& report) override {
    std::string text = "indent " + std::to_string(report.indent) + " row " + RowName(report.row) +
                       " read " + std::to_string(static_cast<int>(report.read)) + " rule " +
                       std::string(RuleId(report.statement_rule)) + " picture " +
                       std::to_string(report.picture_column);
    if (report.suppressed) text += " suppressed";
    if (report.picture_unsplit) text += " unsplit";
    if (report.hidden_by_tab) text += " hidden by a tab";
    text.append(" abbreviation «")
        .append(report.abbreviation_written)
        .append("» «")
        .append(report.abbreviation_full)
        .append(report.abbreviation_expanded ? "» expanded" : "»");
    reports_.push_back(text);
  }
  // The lines with their origins, then the reports; clears them.
  std::vector<std::string> TakeAll() {
    std::vector<std::string> all = TakeLinesWithOrigins();
    all.insert(all.end(), reports_.begin(), reports_.end());
    reports_.clear();
    return all;
  }

 private:
  std::vector<std::string> reports_;
};

// Takes `room` bytes and then fails as a full disk does: of a write that
// does not fit, what fits is kept.
class FullDiskSink : public ByteSink {
 public:
  explicit FullDiskSink(std::size_t room) : room_(room) {}
  bool Write(const char* data, std::size_t size) override {
    const std::size_t n = std::min(size, room_ - bytes_.size());
    bytes_.append(data, n);
    return n == size;
  }
  SystemError error() const override { return SystemError(ErrorKind::kDiskFull); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::size_t room_;
  std::string bytes_;
};

}  // namespace prg2zarvo::test_support

#endif  // PRG2ZARVO_TESTS_SUPPORT_SINKS_H_
