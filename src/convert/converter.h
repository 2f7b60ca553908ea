// The per-line pipeline: one source line in, its output lines out.
#ifndef PRG2ZARVO_CONVERT_CONVERTER_H_
#define PRG2ZARVO_CONVERT_CONVERTER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "convert/line_memo.h"
#include "convert/line_writer.h"
#include "rewrite/picture.h"
#include "rules/output_sink.h"
#include "statements/abbreviations.h"
#include "statements/statement_table.h"
#include "statements/table_state.h"

namespace prg2zarvo {

// The suppress marker: an output statement exactly equal to it is not written.
inline constexpr std::string_view kSuppressMarker = "-1";

// Takes the leading blanks (character 32 only) off `line` and returns their count.
std::size_t TakeIndent(std::string_view& line);

// What the converter does with command keywords shortened to four letters or
// more (SELE 2), which the statement table does not know.
enum class Abbreviations {
  kIgnore,  // pass them through like any unknown statement
  kReport,  // pass them through and name them in the SourceLineReport
  kExpand,  // write the full keyword in their place, then translate the line
};

// What the converter does with a line whose indent holds a tab. By the line
// rules only blanks make the indent, so the statement behind a tab is never
// recognised and the line passes through.
enum class TabIndent {
  kKeep,       // as the line rules say
  kReport,     // the same, and say so in the SourceLineReport where the
               // statement would be translated behind blanks alone
  kTranslate,  // take the leading tabs and blanks as the indent: the line is
               // converted as if each were a blank, and every line written
               // for it begins with them exactly as they stood
};

struct ConverterOptions {
  Abbreviations abbreviations = Abbreviations::kIgnore;
  TabIndent tab_indent = TabIndent::kKeep;
};

// Converts a program one source line at a time. It owns the texts carried
// from line to line and hands every output line to the sink as it is made.
// It knows nothing of files or the console.
class Converter {
 public:
  explicit Converter(OutputSink& sink, ConverterOptions options = {})
      : sink_(sink), options_(options) {}

  // Converts one source line (without its line end). `rewrite_keys` false
  // says that no key of the rewriting stages can stand in it (as LineRuns
  // finds), so that it is not looked for.
  void ConvertLine(std::string_view source_line, bool rewrite_keys = true);

  // Hands on `count` source lines that ConvertLine would pass through as
  // they stand with nothing to report (as LineRuns finds them; with a
  // tab_indent other than kKeep, none has a tab in its indent), given with
  // their line ends as `bytes`; `line_end` is the line end behind each.
  void PassUntouched(std::string_view bytes, long count, std::string_view line_end) {
    last_read_ = CarriedText::kNone;
    sink_.WritePassedLines({bytes, count, line_end, kPassThroughRow});
  }

  // Remembers lines in `memo` (null: none): a line the memo holds is not
  // converted again, but its calls on the sink and the carried texts it set
  // are made again from the memo, exactly as converting it makes them. The
  // memo must outlive its use here.
  void set_memo(LineMemo* memo) { memo_ = memo; }
  // Says that the sink given to the constructor is `writer` (null: not
  // known to be one), which makes nothing of origins and reports: the lines
  // the memo holds, and those converted without being recorded, are then put
  // in it straight, without the calls and with no report made.
  void set_writer(LineWriter* writer) { writer_ = writer; }

  const TableState& state() const { return state_; }
  // The carried text that the row of the last line handed on read, as its
  // SourceLineReport says; known with a writer too, where no report is
  // made. A line the memo gave back read none.
  CarriedText last_read() const { return last_read_; }
  // Replaces the texts carried from line to line, as if the lines before had
  // left them so.
  void set_state(const TableState& state) { state_ = state; }

 private:
  // Converts `source_line` as ConvertLine says, with every call on `sink`;
  // returns the result of the statement row that made its output.
  StatementResult Convert(std::string_view source_line, bool rewrite_keys, OutputSink& sink);
  // The same into writer_, which must be set, putting the output lines in
  // it straight and making no report.
  StatementResult ConvertIntoWriter(std::string_view source_line, bool rewrite_keys);
  // Converts `source_line` into sink_, through the writer when it is known.
  void ConvertAfresh(std::string_view source_line, bool rewrite_keys) {
    last_read_ = writer_ != nullptr ? ConvertIntoWriter(source_line, rewrite_keys).read
                                    : Convert(source_line, rewrite_keys, sink_).read;
  }
  // Convert's body, for the two kinds of sink below.
  class CallingSink;
  class WriterSink;
  template <typename Sink>
  StatementResult ConvertWith(std::string_view source_line, bool rewrite_keys, Sink& out);
  // A line whose indent holds a tab, with options_.tab_indent other than
  // kKeep; never remembered, since the memo keeps no word of the tab.
  void ConvertBehindTabs(std::string_view source_line, bool rewrite_keys);
  // Whether STATEMENT, which begins with a tab, would take a row other than
  // the pass-through row (or be the suppress marker, or an abbreviation the
  // converter looks for) with its leading tabs and blanks taken off.
  bool WouldBeTranslated(std::string_view statement) const;
  static void WriteOutputStatement(OutputSink& sink, std::size_t indent, std::string_view text,
                                   const StatementResult& result);
  static SourceLineReport Report(std::size_t indent, const StatementResult& result,
                                 const PictureResult& picture);

  OutputSink& sink_;
  ConverterOptions options_;
  TableState state_;
  LineMemo* memo_ = nullptr;
  LineWriter* writer_ = nullptr;
  CarriedText last_read_ = CarriedText::kNone;
  LineMemo::Recorder recorder_;
  // Buffers reused from line to line.
  std::string line_;
  std::string output_statement_;
  std::string expanded_;
  std::string tab_indent_;
  std::string behind_tabs_;
  std::string tab_indented_line_;
  Abbreviation abbreviation_;
  KeywordPrefix keyword_prefix_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_CONVERT_CONVERTER_H_
