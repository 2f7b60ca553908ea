#include "convert/converter.h"

#include "rewrite/inline_rewrites.h"
#include "rewrite/picture.h"
#include "statements/statement_table.h"
#include "text/byte_scan.h"

namespace prg2zarvo {

std::size_t TakeIndent(std::string_view& line) {
  const std::size_t indent = CountLeadingBlanks(line);
  line.remove_prefix(indent);
  return indent;
}

void Converter::ConvertLine(std::string_view source_line, bool rewrite_keys) {
  if (memo_ == nullptr || source_line.size() > LineMemo::kLongestLine) {
    Convert(source_line, rewrite_keys, sink_);
    return;
  }
  // A line's calls depend on its bytes, the options and, for the rows that
  // read one, a carried text; never on `rewrite_keys`, which only spares a
  // search.
  const LineMemo::Key key =
      LineMemo::KeyOf(source_line, static_cast<std::uint8_t>(options_.abbreviations));
  if (memo_->Replay(key, sink_, state_)) return;
  if (!memo_->MetBefore(key)) {
    Convert(source_line, rewrite_keys, sink_);
    return;
  }
  // Only a line met before is recorded: most lines met once are never met
  // again.
  recorder_.Begin(sink_);
  const StatementResult result = Convert(source_line, rewrite_keys, recorder_);
  // The output of a line whose row read a carried text depends on the lines
  // before it.
  if (result.read == CarriedText::kNone) memo_->Keep(key, recorder_, result.set, state_);
}

StatementResult Converter::Convert(std::string_view source_line, bool rewrite_keys,
                                   OutputSink& sink) {
  // Most lines hold nothing the in-line rewrites or a PICTURE clause act on;
  // those are read where they stand. The others are copied and changed.
  std::string_view line = source_line;
  PictureResult picture;
  if (rewrite_keys) {
    const InlineRewriteKeys keys = FindInlineRewriteKeys(source_line);
    if (keys.any() || HoldsPictureKeyword(source_line)) {
      line_.assign(source_line);
      ApplyInlineRewrites(line_, keys);
      picture = TranslatePicture(line_, sink);
      line = line_;
    }
  }

  std::string_view statement = line;
  const std::size_t indent = TakeIndent(statement);
  const StatementRow row = MatchStatementRow(statement);
  abbreviation_.length = 0;
  if (IsPassThrough(row)) {
    // A statement that begins with no key's first four characters is no
    // abbreviation either.
    if (options_.abbreviations != Abbreviations::kIgnore && MayBeginWithKey(statement)) {
      abbreviation_ = FindAbbreviation(statement);
    }
    // The pass-through row writes nothing ahead and changes no state: the
    // line itself is the output statement, unless it is the suppress marker.
    if (!abbreviation_.found() && statement != kSuppressMarker) {
      const StatementResult pass_through{row};
      WriteOutputStatement(sink, indent, statement, pass_through);
      sink.EndSourceLine(Report(indent, pass_through, picture));
      return pass_through;
    }
  }
  StatementResult result =
      PerformStatementRow(row, statement, indent, state_, sink, output_statement_);
  std::string_view translated = statement;
  if (abbreviation_.found() && options_.abbreviations == Abbreviations::kExpand) {
    // The line is translated again in its full form.
    expanded_ = ExpandAbbreviation(statement, abbreviation_);
    translated = expanded_;
    result = TranslateStatement(translated, indent, state_, sink, output_statement_);
  }

  SourceLineReport report = Report(indent, result, picture);
  if (abbreviation_.found()) {
    report.abbreviation_written = statement.substr(0, abbreviation_.length);
    report.abbreviation_full = abbreviation_.full;
    report.abbreviation_expanded = options_.abbreviations == Abbreviations::kExpand;
  }
  // Only a keyed row can have taken its key from the start of a longer word.
  const KeywordRunOn run_on = FindKeywordRunOn(result.row, translated);
  if (run_on.found()) {
    keyword_prefix_ = {run_on.word, run_on.key, output_statement_};
    report.keyword_prefix = &keyword_prefix_;
  }

  if (output_statement_ == kSuppressMarker) {
    report.suppressed = true;
    if (report.statement_rule == Rule::kNone) report.statement_rule = Rule::kLineDropped;
  } else {
    WriteOutputStatement(sink, indent, output_statement_, result);
  }
  sink.EndSourceLine(report);
  return result;
}

SourceLineReport Converter::Report(std::size_t indent, const StatementResult& result,
                                   const PictureResult& picture) {
  SourceLineReport report;
  report.indent = indent;
  report.row = result.row;
  report.read = result.read;
  report.picture_column = picture.column;
  report.picture_unsplit = picture.unsplit;
  report.statement_rule = result.rule;
  return report;
}

void Converter::WriteOutputStatement(OutputSink& sink, std::size_t indent, std::string_view text,
                                     const StatementResult& result) {
  sink.WriteOutputLine(indent, text,
                       LineOrigin::OutputStatement(result.row, result.kind, result.rule));
}

}  // namespace prg2zarvo
