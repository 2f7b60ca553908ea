#include "run/converter.h"

#include <cstdint>
#include <cstring>

#include "rewrite/inline_rewrites.h"
#include "rewrite/picture.h"
#include "statements/statement_table.h"

namespace prg2zarvo {

std::size_t TakeIndent(std::string_view& line) {
  std::size_t indent = 0;
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Eight characters at a time: after the xor with blanks, the first byte
  // that is not zero is the first character that is not a blank, and the
  // lowest byte of the word is the first character.
  constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  while (line.size() - indent >= 8) {
    std::uint64_t word;
    std::memcpy(&word, line.data() + indent, sizeof word);
    word ^= kBlanks;
    if (word != 0) {
      indent += static_cast<std::size_t>(__builtin_ctzll(word)) / 8;
      line.remove_prefix(indent);
      return indent;
    }
    indent += 8;
  }
#endif
  while (indent < line.size() && line[indent] == ' ') ++indent;
  line.remove_prefix(indent);
  return indent;
}

void Converter::ConvertLine(std::string_view source_line) {
  line_.assign(source_line);
  ApplyInlineRewrites(line_);
  const PictureResult picture = TranslatePicture(line_, sink_);

  std::string_view statement = line_;
  const std::size_t indent = TakeIndent(statement);
  StatementResult result = TranslateStatement(statement, indent, state_, sink_, output_statement_);

  abbreviation_ = Abbreviation{};
  if (options_.abbreviations != Abbreviations::kIgnore && result.row == kPassThroughRowNumber) {
    // The pass-through row writes nothing ahead and changes no state, so the
    // line can be translated again in its full form.
    abbreviation_ = FindAbbreviation(statement);
    if (abbreviation_.found() && options_.abbreviations == Abbreviations::kExpand) {
      expanded_ = ExpandAbbreviation(statement, abbreviation_);
      result = TranslateStatement(expanded_, indent, state_, sink_, output_statement_);
    }
  }

  SourceLineReport report;
  report.indent = indent;
  report.row = result.row;
  report.picture_column = picture.column;
  report.picture_unsplit = picture.unsplit;
  report.statement_rule = result.rule;
  if (abbreviation_.found()) {
    report.abbreviation_written = statement.substr(0, abbreviation_.length);
    report.abbreviation_full = abbreviation_.full;
    report.abbreviation_expanded = options_.abbreviations == Abbreviations::kExpand;
  }

  if (output_statement_ == kSuppressMarker) {
    report.suppressed = true;
    if (report.statement_rule == Rule::kNone) report.statement_rule = Rule::kLineDropped;
  } else {
    LineOrigin origin;
    origin.stage = Stage::kStatement;
    origin.row = result.row;
    origin.kind = result.kind;
    origin.rule = result.rule;
    origin.is_output_statement = true;
    sink_.WriteOutputLine(indent, output_statement_, origin);
  }
  sink_.EndSourceLine(report);
}

}  // namespace prg2zarvo
