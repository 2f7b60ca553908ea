// An OutputSink that keeps every line written, for the statement tests.
#ifndef PRG2ZARVO_TESTS_STATEMENTS_COLLECTING_SINK_H_
#define PRG2ZARVO_TESTS_STATEMENTS_COLLECTING_SINK_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/output_sink.h"
#include "support/statement_rows.h"

namespace prg2zarvo {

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

class CollectingSink : public OutputSink {
 public:
  void WriteOutputLine(std::size_t blank_count, std::string_view text,
                       const LineOrigin& origin) override {
    lines_.push_back(std::string(blank_count, ' ').append(text));
    origins_.push_back(DescribeOrigin(origin));
  }

  // The lines written so far, each its blanks followed by its text; clears them.
  std::vector<std::string> TakeLines() {
    origins_.clear();
    return std::exchange(lines_, {});
  }
  // Each line written so far followed by " | " and its origin; clears them.
  std::vector<std::string> TakeLinesWithOrigins() {
    std::vector<std::string> both = std::exchange(lines_, {});
    for (std::size_t i = 0; i < both.size(); ++i) both[i].append(" | ").append(origins_[i]);
    origins_.clear();
    return both;
  }
  // The origins of the lines written so far, as DescribeOrigin gives them;
  // clears the lines.
  std::vector<std::string> TakeOrigins() {
    std::vector<std::string> origins = std::exchange(origins_, {});
    lines_.clear();
    return origins;
  }

 private:
  std::vector<std::string> lines_;
  std::vector<std::string> origins_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_TESTS_STATEMENTS_COLLECTING_SINK_H_
