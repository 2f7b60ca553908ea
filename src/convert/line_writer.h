// Writes output lines to a byte stream, buffered.
#ifndef PRG2ZARVO_CONVERT_LINE_WRITER_H_
#define PRG2ZARVO_CONVERT_LINE_WRITER_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_stream.h"
#include "rules/output_sink.h"

namespace prg2zarvo {

// An OutputSink that writes each line as blanks, text and a line end
// (carriage return and line feed, or a line feed alone) to a ByteSink, through
// a buffer. After the first failed write every further line is ignored and
// error() holds the failure.
class LineWriter : public OutputSink {
 public:
  static constexpr std::size_t kDefaultBufferSize = 1 << 16;

  explicit LineWriter(ByteSink& sink, std::string_view line_end = "\r\n",
                      std::size_t buffer_size = kDefaultBufferSize);
  ~LineWriter() override;

  void WriteOutputLine(std::size_t blank_count, std::string_view text,
                       const LineOrigin& origin) override;
  // The lines' bytes go on as they are (their line end must be this
  // writer's).
  void WritePassedLines(const PassedLines& lines) override;

  // Writes what is buffered. Returns false when a write failed.
  bool Flush();

  SystemError error() const { return error_; }
  std::size_t lines_written() const { return lines_written_; }

 private:
  void Append(const char* data, std::size_t size);
  void AppendBlanks(std::size_t count);

  ByteSink& sink_;
  std::string line_end_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  std::size_t lines_written_ = 0;
  SystemError error_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_CONVERT_LINE_WRITER_H_
