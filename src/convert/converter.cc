#include "convert/converter.h"

#include <algorithm>
#include <cstddef>

#include "rewrite/inline_rewrites.h"
#include "rewrite/picture.h"
#include "statements/statement_table.h"
#include "text/byte_scan.h"

namespace prg2zarvo {

namespace {

// True when the indent of LINE, its leading blanks, ends at a tab.
bool IndentEndsAtTab(std::string_view line) {
  const std::size_t blanks = CountLeadingBlanks(line);
  return blanks < line.size() && line[blanks] == '\t';
}

// Whether `head` and then `rest` make the suppress marker.
bool IsSuppressMarker(std::string_view head, std::string_view rest) {
  if (head.size() + rest.size() != kSuppressMarker.size()) return false;
  return head == kSuppressMarker.substr(0, head.size()) &&
         rest == kSuppressMarker.substr(head.size());
}

std::size_t CountLeadingTabsAndBlanks(std::string_view line) {
  std::size_t count = 0;
  while (count < line.size() && (line[count] == ' ' || line[count] == '\t')) ++count;
  return count;
}

// Passes on the lines written for a line converted with each tab of its
// indent as a blank: each line begins with the indent as it stood, in the
// place of as many of the blanks it was written with.
class TabIndentSink : public OutputSink {
 public:
  TabIndentSink(OutputSink& next, std::string_view indent, std::string& buffer)
      : next_(next), indent_(indent), buffer_(buffer) {}

  void WriteOutputLine(std::size_t blank_count, std::string_view text,
                       const LineOrigin& origin) override {
    const std::size_t kept = blank_count < indent_.size() ? blank_count : indent_.size();
    buffer_.assign(indent_.substr(0, kept)).append(blank_count - kept, ' ').append(text);
    next_.WriteOutputLine(0, buffer_, origin);
  }
  void EndSourceLine(const SourceLineReport& report) override { next_.EndSourceLine(report); }

 private:
  OutputSink& next_;
  std::string_view indent_;
  std::string& buffer_;
};

}  // namespace

std::size_t TakeIndent(std::string_view& line) {
  const std::size_t indent = CountLeadingBlanks(line);
  line.remove_prefix(indent);
  return indent;
}

void Converter::ConvertLine(std::string_view source_line, bool rewrite_keys) {
  if (options_.tab_indent != TabIndent::kKeep && IndentEndsAtTab(source_line)) {
    ConvertBehindTabs(source_line, rewrite_keys);
    return;
  }
  if (memo_ == nullptr || source_line.size() > LineMemo::kLongestLine) {
    ConvertAfresh(source_line, rewrite_keys);
    return;
  }
  // A line's calls depend on its bytes, the options and, for the rows that
  // read one, a carried text; never on `rewrite_keys`, which only spares a
  // search.
  const LineMemo::Key key =
      LineMemo::KeyOf(source_line, static_cast<std::uint8_t>(options_.abbreviations));
  if (writer_ != nullptr ? memo_->ReplayLines(key, *writer_, state_)
                         : memo_->Replay(key, sink_, state_)) {
    // Only lines whose row read no carried text are kept.
    last_read_ = CarriedText::kNone;
    return;
  }
  if (!memo_->MetBefore(key)) {
    ConvertAfresh(source_line, rewrite_keys);
    return;
  }
  // Only a line met before is recorded: most lines met once are never met
  // again.
  recorder_.Begin(sink_);
  const StatementResult result = Convert(source_line, rewrite_keys, recorder_);
  last_read_ = result.read;
  // The output of a line whose row read a carried text depends on the lines
  // before it.
  if (result.read == CarriedText::kNone) memo_->Keep(key, recorder_, result.set, state_);
}

void Converter::ConvertBehindTabs(std::string_view source_line, bool rewrite_keys) {
  if (options_.tab_indent == TabIndent::kReport) {
    last_read_ = Convert(source_line, rewrite_keys, sink_).read;
    return;
  }
  const std::size_t indent = CountLeadingTabsAndBlanks(source_line);
  tab_indent_.assign(source_line.substr(0, indent));
  behind_tabs_.assign(source_line);
  std::fill(behind_tabs_.begin(), behind_tabs_.begin() + static_cast<std::ptrdiff_t>(indent), ' ');
  TabIndentSink sink(sink_, tab_indent_, tab_indented_line_);
  // A rewriting key that begins with a blank may stand in the line once its
  // tabs are blanks: the rewrites look for every key.
  last_read_ = Convert(behind_tabs_, /*rewrite_keys=*/true, sink).read;
}

// The calls Convert makes on its sink, for any OutputSink: each output line
// with its origin, and the report of the line.
class Converter::CallingSink {
 public:
  static constexpr bool kReports = true;
  explicit CallingSink(OutputSink& sink) : sink_(sink) {}
  OutputSink& sink() { return sink_; }
  void PutStatement(std::size_t indent, std::string_view text, const StatementResult& result) {
    WriteOutputStatement(sink_, indent, text, result);
  }
  void EndSourceLine(const SourceLineReport& report) { sink_.EndSourceLine(report); }

 private:
  OutputSink& sink_;
};

// The same for a LineWriter, which makes nothing of origins and reports:
// the output statement is put straight in it and no report is made.
class Converter::WriterSink {
 public:
  static constexpr bool kReports = false;
  explicit WriterSink(LineWriter& writer) : writer_(writer) {}
  OutputSink& sink() { return writer_; }
  void PutStatement(std::size_t indent, std::string_view text, const StatementResult& /*result*/) {
    writer_.PutOutputLine(indent, text);
  }
  void PutStatement(std::size_t indent, std::string_view head, std::string_view rest) {
    writer_.PutOutputLine(indent, head, rest);
  }

 private:
  LineWriter& writer_;
};

StatementResult Converter::Convert(std::string_view source_line, bool rewrite_keys,
                                   OutputSink& sink) {
  CallingSink calling(sink);
  return ConvertWith(source_line, rewrite_keys, calling);
}

StatementResult Converter::ConvertIntoWriter(std::string_view source_line, bool rewrite_keys) {
  WriterSink writing(*writer_);
  return ConvertWith(source_line, rewrite_keys, writing);
}

template <typename Sink>
StatementResult Converter::ConvertWith(std::string_view source_line, bool rewrite_keys, Sink& out) {
  OutputSink& sink = out.sink();
  // Most lines hold nothing the in-line rewrites or a PICTURE clause act on;
  // those are read where they stand. The others are copied and changed.
  std::string_view line = source_line;
  PictureResult picture;
  if (rewrite_keys) {
    const InlineRewriteKeys keys = FindInlineRewriteKeys(source_line);
    if (keys.any()) {
      line_.assign(source_line);
      ApplyInlineRewrites(line_, keys);
      // The rewrites may have moved the PICTURE keyword, or made one.
      picture = TranslatePicture(line_, sink);
      line = line_;
    } else if (const std::size_t column = FindPictureKeyword(source_line); column != 0) {
      line_.assign(source_line);
      picture = TranslatePictureAt(line_, column, sink);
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
      out.PutStatement(indent, statement, pass_through);
      if constexpr (Sink::kReports) {
        SourceLineReport report = Report(indent, pass_through, picture);
        if (options_.tab_indent == TabIndent::kReport && !statement.empty() &&
            statement[0] == '\t') {
          report.hidden_by_tab = WouldBeTranslated(statement);
        }
        out.EndSourceLine(report);
      }
      return pass_through;
    }
  }
  if constexpr (!Sink::kReports) {
    // A row that only puts its text in place of the key is written in its
    // two parts, with no output statement made, unless they make the
    // suppress marker.
    const ReplacedStatement replaced = ReplaceStatementKey(row, statement);
    if (replaced.found && !IsSuppressMarker(replaced.head, replaced.rest)) {
      out.PutStatement(indent, replaced.head, replaced.rest);
      return replaced.result;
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

  if constexpr (Sink::kReports) {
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
      out.PutStatement(indent, output_statement_, result);
    }
    out.EndSourceLine(report);
  } else if (output_statement_ != kSuppressMarker) {
    out.PutStatement(indent, output_statement_, result);
  }
  return result;
}

bool Converter::WouldBeTranslated(std::string_view statement) const {
  const std::string_view behind = statement.substr(CountLeadingTabsAndBlanks(statement));
  if (behind == kSuppressMarker || !IsPassThrough(MatchStatementRow(behind))) return true;
  return options_.abbreviations != Abbreviations::kIgnore && MayBeginWithKey(behind) &&
         FindAbbreviation(behind).found();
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
