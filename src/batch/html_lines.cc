/*
 * Records each line's text in the map's single buffer, as offsets. A source line notes how many
 * outputs exist when it begins, so BeginSourceLine must come before the output lines that belong
 * to it.
 */
#include "batch/html_lines.h"

namespace prg2zarvo {

bool LineMap::Unchanged(std::size_t i) const {
  if (OutputsEnd(i) - OutputsBegin(i) != 1) return false;
  const Output& output = outputs[OutputsBegin(i)];
  const std::string_view source = SourceText(i);
  // Equal sizes keep the indexing and the substr below within the source line. Two blanks and
  // "USE" need a source of five characters.
  if (source.size() != output.blank_count + output.text_size) return false;
  for (std::size_t k = 0; k < output.blank_count; ++k) {
    if (source[k] != ' ') return false;
  }
  return source.substr(output.blank_count) == OutputText(output);
}

void LineMapRecorder::BeginSourceLine(std::string_view text) {
  map_.sources.push_back({map_.text.size(), text.size(), map_.outputs.size()});
  map_.text += text;
}

void LineMapRecorder::WriteOutputLine(std::size_t blank_count, std::string_view text,
                                      const LineOrigin& origin) {
  next_.WriteOutputLine(blank_count, text, origin);
  map_.outputs.push_back({blank_count, map_.text.size(), text.size(), origin.kind, origin.rule});
  map_.text += text;
}

void LineMapRecorder::EndSourceLine(const SourceLineReport& report) { next_.EndSourceLine(report); }

}  // namespace prg2zarvo
