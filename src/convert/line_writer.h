// Writes output lines to a byte stream, buffered.
#ifndef PRG2ZARVO_CONVERT_LINE_WRITER_H_
#define PRG2ZARVO_CONVERT_LINE_WRITER_H_

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_stream.h"
#include "rules/output_sink.h"
#include "text/page_memory.h"

namespace prg2zarvo {

class ByteBuffer;

// Room that PutLine may write past the end of the line it puts, and so must
// find behind it.
inline constexpr std::size_t kPutLineSlack = 16;

namespace line_writer_internal {
// Copies `n` bytes, at least kPart and at most twice as many, as two moves
// of kPart from their two ends, which meet or overlap in the middle.
template <std::size_t kPart>
inline void CopyFromBothEnds(char* out, const char* in, std::size_t n) {
  std::memcpy(out, in, kPart);
  std::memcpy(out + n - kPart, in + n - kPart, kPart);
}
}  // namespace line_writer_internal

// Puts `blank_count` blanks, `text` and `line_end` (at most two bytes) at
// `out`, which has room for all of them and kPutLineSlack bytes more (whose
// contents it leaves undefined); returns where the line ends. Short pieces
// are copied with a few fixed-size moves rather than calls of memset and
// memcpy, reading no byte outside `text` and `line_end`.
inline char* PutLine(char* out, std::size_t blank_count, std::string_view text,
                     std::string_view line_end) {
  using line_writer_internal::CopyFromBothEnds;
  static constexpr char kBlanks[kPutLineSlack] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                  ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  if (blank_count <= sizeof kBlanks) {
    std::memcpy(out, kBlanks, sizeof kBlanks);
  } else {
    std::memset(out, ' ', blank_count);
  }
  out += blank_count;
  const char* const in = text.data();
  const std::size_t n = text.size();
  if (n > 64) {
    std::memcpy(out, in, n);
  } else if (n >= 32) {
    CopyFromBothEnds<32>(out, in, n);
  } else if (n >= 16) {
    CopyFromBothEnds<16>(out, in, n);
  } else if (n >= 8) {
    CopyFromBothEnds<8>(out, in, n);
  } else if (n >= 4) {
    CopyFromBothEnds<4>(out, in, n);
  } else if (n > 0) {
    out[0] = in[0];
    out[n / 2] = in[n / 2];
    out[n - 1] = in[n - 1];
  }
  out += n;
  if (!line_end.empty()) {
    out[0] = line_end.front();
    out[line_end.size() - 1] = line_end.back();
  }
  return out + line_end.size();
}

// Whether two line ends (at most two bytes each) are the same, without a
// call of memcmp.
inline bool SameLineEnd(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || (a.front() == b.front() && a.back() == b.back()));
}

// The same with memset and memcpy, needing no room behind the line.
inline char* PutLinePlainly(char* out, std::size_t blank_count, std::string_view text,
                            std::string_view line_end) {
  std::memset(out, ' ', blank_count);
  out += blank_count;
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  out += text.size();
  std::memcpy(out, line_end.data(), line_end.size());
  return out + line_end.size();
}

// An OutputSink that writes each line as blanks, text and a line end
// (carriage return and line feed, or a line feed alone) to a ByteSink, through
// a buffer. After the first failed write every further line is ignored and
// error() holds the failure.
//
// The buffer begins on a page boundary and is written in pieces of whole
// pages (counted from the writer's first byte, which should stand at a page
// boundary of the file), all that is buffered only by Flush: the system
// copies whole, aligned pages into a file's cache several times faster than
// pieces that begin and end part way into a page. The first pieces are
// small, so that a write that fails is known near the line whose output it
// held; they grow to the buffer's size as the output proves large. Pieces
// of 256 KiB cost the system no more a byte than larger ones, and the
// buffer counts in the peak memory of every run.
class LineWriter : public OutputSink {
 public:
  static constexpr std::size_t kDefaultBufferSize = 1 << 18;
  static constexpr std::size_t kFirstPieceBytes = 1 << 16;

  explicit LineWriter(ByteSink& sink, std::string_view line_end = "\r\n",
                      std::size_t buffer_size = kDefaultBufferSize);
  // A writer that puts the lines behind the bytes of `output`, which it
  // grows as they need, and writes nothing: for a caller that hands the
  // bytes on itself. Resume before the first line, and after anything else
  // changed `output`; Flush then sets its size to the bytes put.
  LineWriter(ByteBuffer& output, std::string_view line_end);
  ~LineWriter() override;

  // For a writer over a ByteBuffer: takes up its bytes as they stand, with
  // no lines counted.
  void Resume();
  // For a writer over a ByteBuffer: the bytes it holds, and a drop of those
  // put behind the first `bytes`, with the count of lines set to `lines`.
  std::size_t bytes_put() const { return used_; }
  void DropBackTo(std::size_t bytes, std::size_t lines) {
    used_ = bytes;
    lines_written_ = lines;
  }

  void WriteOutputLine(std::size_t blank_count, std::string_view text,
                       const LineOrigin& origin) override;
  // WriteOutputLine, for a caller that knows it writes to a LineWriter.
  void PutOutputLine(std::size_t blank_count, std::string_view text);
  // The same for a line whose text is `head`, then `rest`.
  void PutOutputLine(std::size_t blank_count, std::string_view head, std::string_view rest);
  // The lines' bytes go on as they are (their line end must be this
  // writer's).
  void WritePassedLines(const PassedLines& lines) override;

  // Writes what is buffered (over a ByteBuffer: sets its size). Returns
  // false when a write failed.
  bool Flush();

  SystemError error() const { return error_; }
  std::size_t lines_written() const { return lines_written_; }

 private:
  // Writes the buffered bytes up to the last page boundary they reach (all
  // of them with `all`), and moves the rest to the front.
  void WriteBuffered(bool all);
  // Buffers `size` bytes, writing whole pieces as the buffer fills.
  void Append(const char* data, std::size_t size);
  void AppendBlanks(std::size_t count);
  // Over a ByteBuffer: grows it for at least `more` bytes behind those put,
  // and PutLine's slack behind them.
  void GrowOutput(std::size_t more);

  // One of the two is set.
  ByteSink* sink_ = nullptr;
  ByteBuffer* output_ = nullptr;
  std::string line_end_;
  // capacity_ bytes and PutLine's slack behind them: own_'s, or the
  // ByteBuffer's behind its first byte.
  PageMemory own_;
  char* buffer_ = nullptr;
  std::size_t capacity_;
  // The buffer is written before it holds more than this many bytes (never
  // more than capacity_): the whole pages of it, or all of it when it holds
  // none.
  std::size_t piece_;
  std::size_t used_ = 0;
  // Bytes handed to the sink.
  std::size_t written_ = 0;
  std::size_t lines_written_ = 0;
  SystemError error_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_CONVERT_LINE_WRITER_H_
