// The line mapping of one converted file, as the review page shows it: each
// source line with the output lines written for it and what kind they are.
#ifndef PRG2ZARVO_BATCH_HTML_LINES_H_
#define PRG2ZARVO_BATCH_HTML_LINES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "run/output_sink.h"

namespace prg2zarvo {

// Every text lives in one buffer, so a file of many short lines costs a few
// allocations, not two per line.
struct LineMap {
  struct Source {
    std::size_t text_begin;
    std::size_t text_size;
    std::size_t first_output;  // index into `outputs`
  };
  struct Output {
    std::size_t blank_count;
    std::size_t text_begin;
    std::size_t text_size;
    LineKind kind;
    Rule rule;
  };

  std::string text;
  std::vector<Source> sources;
  std::vector<Output> outputs;

  std::string_view SourceText(std::size_t i) const {
    return std::string_view(text).substr(sources[i].text_begin, sources[i].text_size);
  }
  std::string_view OutputText(const Output& output) const {
    return std::string_view(text).substr(output.text_begin, output.text_size);
  }
  // The outputs of source line i are outputs[OutputsBegin(i)] up to OutputsEnd(i).
  std::size_t OutputsBegin(std::size_t i) const { return sources[i].first_output; }
  std::size_t OutputsEnd(std::size_t i) const {
    return i + 1 < sources.size() ? sources[i + 1].first_output : outputs.size();
  }
  // True when exactly one line, equal to the source line, was written for it.
  bool Unchanged(std::size_t i) const;
};

// An OutputSink in front of another: passes every line on and records the
// mapping in `map`, which must outlive it.
class LineMapRecorder : public OutputSink {
 public:
  LineMapRecorder(OutputSink& next, LineMap& map) : next_(next), map_(map) {}

  // Call before converting each source line.
  void BeginSourceLine(std::string_view text);

  void WriteOutputLine(std::size_t blank_count, std::string_view text,
                       const LineOrigin& origin) override;
  void EndSourceLine(const SourceLineReport& report) override;

 private:
  OutputSink& next_;
  LineMap& map_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_HTML_LINES_H_
