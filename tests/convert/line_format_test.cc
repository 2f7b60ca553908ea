// The source and output line formats, byte for byte, through the reader, the
// converter and the writer. The lines hold no keyword that a rule changes, so
// what comes out shows the line rules alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "convert/converter.h"
#include "convert/line_blocks.h"
#include "convert/line_reader.h"
#include "convert/line_writer.h"
#include "support/plain_conversion.h"
#include "support/printable.h"
#include "support/sinks.h"
#include "support/sources.h"

namespace prg2zarvo {
namespace {

using test_support::FailingSource;
using test_support::FullDiskSink;

// A literal that may hold NUL characters, without its terminating NUL.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
  // The length is passed because a std::string built from the bare pointer would stop at the first
  // NUL. N counts the terminating NUL, so Bytes("x\r\0\ny") has an N of 6 and gives five bytes.
  return std::string(literal, N - 1);
}

// The output file for `input`, read and written through buffers of the given sizes.
std::string Convert(const std::string& input, std::size_t reader_buffer = 1 << 16,
                    std::size_t writer_buffer = 1 << 16) {
  return test_support::ConvertPlainly(input, LineEnds::kDos, reader_buffer, writer_buffer);
}

// Drives the reader as a caller does: AtEnd is asked before each ReadLine, so an empty input gives
// no lines at all, while an input of one bare line end gives one empty line.
std::vector<std::string> ReadLines(const std::string& input, std::size_t buffer_size) {
  MemorySource source(input.data(), input.size());
  LineReader reader(source, LineEnds::kDos, buffer_size);
  std::vector<std::string> lines;
  std::string line;
  while (!reader.AtEnd()) {
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and so cannot stand
    // in a function that returns one.
    EXPECT_TRUE(reader.ReadLine(line));
    lines.push_back(line);
  }
  return lines;
}

std::string Printable(const std::string& bytes) { return test_support::Printable(bytes, 200); }

// One whole source file and the whole output file it must give; `what` only labels a failure.
struct FormatCase {
  const char* what;
  std::string input;
  std::string output;
};

std::vector<FormatCase> FormatCases() {
  const std::string long_line = "x = " + std::string(300, 'a');
  // At 100,008 bytes this line is longer than the default buffers of 65,536, so it crosses a
  // refill even in the test that leaves the buffer sizes alone.
  const std::string huge_line = "  y = \"" + std::string(100000, 'b') + "\"";
  // Inputs with a NUL go through Bytes. In "\0002" the octal escape takes three digits, so it is a
  // NUL and then the digit 2. A carriage return directly behind a line feed held in the line is
  // itself part of the line: in "x = 1\n\r\ry = 2" the first one is kept, the second ends the
  // line, and the writer then puts "\r\n", which gives "x = 1\n\r\r\n".
  return {
      {"carriage return, line feed", "x = 1\r\ny = 2\r\n", "x = 1\r\ny = 2\r\n"},
      {"carriage return alone", "x = 1\ry = 2\r", "x = 1\r\ny = 2\r\n"},
      {"two carriage returns give an empty line", "x = 1\r\ry = 2\r\n", "x = 1\r\n\r\ny = 2\r\n"},
      {"empty line at the start", "\r\nx = 1\r\n", "\r\nx = 1\r\n"},
      {"line feeds alone: one line", "x = 1\ny = 2\n", "x = 1\ny = 2\n\r\n"},
      {"only one line feed is consumed", "x = 1\r\n\ny = 2\r\n", "x = 1\r\n\ny = 2\r\n"},
      {"carriage return after a line feed of the line", "x = 1\n\ry = 2\r\n", "x = 1\n\ry = 2\r\n"},
      {"the carriage return after that one ends the line", "x = 1\n\r\ry = 2",
       "x = 1\n\r\r\ny = 2\r\n"},
      {"line feed, carriage return, line feed", "x\n\r\ny\r\n", "x\n\r\ny\r\n"},
      {"a NUL between line feed and carriage return", Bytes("x\n\0\ry"), "x\n\r\ny\r\n"},
      {"a NUL between carriage return and line feed", Bytes("x\r\0\ny"), "x\r\n\ny\r\n"},
      {"NUL dropped", Bytes("x\0 = 1\r\n\0\0\r\ny = \0002\r\n"), "x = 1\r\n\r\ny = 2\r\n"},
      {"end-of-file mark in mid-line", "x = 1\r\ny = 2\x1a z = 3\r\nw = 4\r\n",
       "x = 1\r\ny = 2\r\n"},
      {"end-of-file mark at a line start", "x = 1\r\n\x1ay = 2\r\n", "x = 1\r\n"},
      {"end-of-file mark first", "\x1ax = 1\r\n", ""},
      {"end-of-file mark right after a carriage return", "x = 1\r\x1a\ny = 2", "x = 1\r\n"},
      {"end-of-file mark behind a NUL at a line start", Bytes("x = 1\r\n\0\x1a"), "x = 1\r\n\r\n"},
      {"no line end on the last line", "x = 1\r\ny = 2", "x = 1\r\ny = 2\r\n"},
      {"empty file", "", ""},
      {"8-bit characters and a tab", "x = \"\x80\xe9\xff\"\t&& \x01\r\n",
       "x = \"\x80\xe9\xff\"\t&& \x01\r\n"},
      {"300 characters", long_line + "\r\n", long_line + "\r\n"},
      {"100,000 characters", huge_line + "\r\nx = 1\r\n", huge_line + "\r\nx = 1\r\n"},
      {"suppress marker dropped", "x = 1\r\n-1\r\ny = 2\r\n", "x = 1\r\ny = 2\r\n"},
      {"suppress marker behind an indent dropped", "    -1\r\n", ""},
      {"minus one and a blank written", "-1 \r\n", "-1 \r\n"},
      {"minus one behind a tab written", "\t-1\r\n", "\t-1\r\n"},
      {"blanks only", "   \r\n", "   \r\n"},
      {"indent kept", "    x = 1\r\n", "    x = 1\r\n"},
      {"tab after blanks", "  \tx = 1\r\n", "  \tx = 1\r\n"},
      {"tab first", "\t  x = 1\r\n", "\t  x = 1\r\n"},
  };
}

TEST(LineFormat, SourceLinesToOutputLines) {
  for (const FormatCase& c : FormatCases()) {
    SCOPED_TRACE(std::string(c.what) + ": " + Printable(c.input));
    EXPECT_EQ(Printable(Convert(c.input)), Printable(c.output));
  }
}

TEST(LineFormat, TinyBuffersGiveTheSameBytes) {
  for (const FormatCase& c : FormatCases()) {
    // The size goes to reader and writer alike. With a buffer of 1, a carriage return and its line
    // feed never lie in the reader's buffer together, so the pair must be recognised across a
    // refill.
    for (std::size_t size : {1, 2, 3, 5}) {
      SCOPED_TRACE(std::string(c.what) + ", buffers of " + std::to_string(size));
      EXPECT_EQ(Printable(Convert(c.input, size, size)), Printable(c.output));
    }
  }
}

// Generated inputs, dense in line ends, NULs and marks, cut at every refill
// point that a small buffer makes.
TEST(LineFormat, ReaderBufferSizeDoesNotChangeTheLines) {
  // A list of characters has no terminating NUL, so sizeof is the number of picks, 11. Entries
  // given twice are picked twice as often.
  const char alphabet[] = {'a', 'a', ' ', '\t', '\r', '\r', '\n', '\n', '\0', '\xb3', '\x1a'};
  // The fixed seed makes every run test the same inputs, so a failure can be repeated.
  std::mt19937 random(20240519);
  for (int round = 0; round < 2000; ++round) {
    std::string input;
    const std::size_t length = random() % 40;
    for (std::size_t i = 0; i < length; ++i) {
      std::size_t pick = random() % sizeof alphabet;
      // Keep most inputs free of the mark, which ends everything behind it.
      if (alphabet[pick] == '\x1a' && random() % 4 != 0) pick = 0;
      input += alphabet[pick];
    }
    // Inputs have at most 39 bytes, so this buffer holds each one whole. The expected lines come
    // from the same reader, so the test shows only that the cuts make no difference; the cases
    // above say which lines are right.
    const std::vector<std::string> expected = ReadLines(input, 1 << 16);
    for (std::size_t size : {1, 2, 3, 4, 7}) {
      SCOPED_TRACE(Printable(input) + ", buffer of " + std::to_string(size));
      ASSERT_EQ(ReadLines(input, size), expected);
    }
  }
}

TEST(LineReader, AtEndConsumesNothing) {
  // The end-of-file mark stands right behind the line end, so after "x" the reader has a byte left
  // and must still report the end, without an error.
  const std::string input = "x\r\n\x1a";
  MemorySource source(input.data(), input.size());
  LineReader reader(source);
  std::string line;
  EXPECT_FALSE(reader.AtEnd());
  // Asked twice, since AtEnd may have to look ahead: the line read next must still have its first
  // byte.
  EXPECT_FALSE(reader.AtEnd());
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "x");
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_FALSE(reader.error());
}

TEST(LineReader, ReadFailureIsReported) {
  FailingSource source("x\r\ny");
  LineReader reader(source);
  std::string line;
  ASSERT_FALSE(reader.AtEnd());
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "x");
  ASSERT_FALSE(reader.AtEnd());
  // "y" has no line end, so the reader must read on to learn whether the line is over. That read
  // fails, and the begun line is reported as a failure rather than returned as if complete.
  EXPECT_FALSE(reader.ReadLine(line));
  EXPECT_EQ(reader.error().kind(), ErrorKind::kInputOutput);
  // A loop that asks only AtEnd must end after a failure too; error() then tells it from a normal
  // end.
  EXPECT_TRUE(reader.AtEnd());
}

// The reader reads into page-aligned memory, so that a file's pages are
// copied page to page.
TEST(LineReader, ReadsIntoPageAlignedMemory) {
  class AddressSource : public ByteSource {
   public:
    explicit AddressSource(std::string text) : text_(std::move(text)) {}
    long Read(char* buffer, std::size_t size) override {
      addresses.push_back(reinterpret_cast<std::uintptr_t>(buffer));
      const std::size_t n = std::min(size, text_.size() - at_);
      std::memcpy(buffer, text_.data() + at_, n);
      at_ += n;
      return static_cast<long>(n);
    }
    SystemError error() const override { return SystemError(); }
    std::vector<std::uintptr_t> addresses;

   private:
    std::string text_;
    std::size_t at_ = 0;
  };
  std::string text;
  while (text.size() < 3 * LineReader::kDefaultBufferSize) text += "x = 1\r\n";
  AddressSource source(text);
  LineReader reader(source);
  std::string_view line;
  while (!reader.AtEnd()) ASSERT_TRUE(reader.ReadLine(&line));
  ASSERT_GE(source.addresses.size(), 3u);
  for (std::uintptr_t address : source.addresses) EXPECT_EQ(address % kPageBytes, 0u);
}

TEST(LineWriter, KeepsWhatFittedAndIgnoresLaterLines) {
  const std::string line(100, 'x');
  for (std::size_t buffer : {1, 64, 1 << 16}) {
    SCOPED_TRACE("buffer of " + std::to_string(buffer));
    // Each line takes 2 + 100 + 2 = 104 bytes. The sink's 250 therefore hold two lines (208 bytes)
    // and 42 bytes of the third: its two blanks and 40 characters.
    FullDiskSink sink(250);
    LineWriter writer(sink, "\r\n", buffer);
    for (int i = 0; i < 5; ++i) writer.WriteOutputLine(2, line, LineOrigin{});
    // All five lines, 520 bytes, fit in the largest buffer, so the full disk may first show here.
    // The result must be the same when a small buffer met it earlier.
    EXPECT_FALSE(writer.Flush());
    EXPECT_EQ(writer.error().kind(), ErrorKind::kDiskFull);
    const std::string expected_line = "  " + line + "\r\n";
    EXPECT_EQ(sink.bytes(), (expected_line + expected_line + expected_line).substr(0, 250));
  }
}

// Keeps what is written and where each write's bytes lay.
class PieceRecordingSink : public ByteSink {
 public:
  struct Piece {
    std::uintptr_t address;
    std::size_t size;
  };
  bool Write(const char* data, std::size_t size) override {
    pieces.push_back({reinterpret_cast<std::uintptr_t>(data), size});
    bytes.append(data, size);
    return true;
  }
  SystemError error() const override { return SystemError(); }

  std::vector<Piece> pieces;
  std::string bytes;
};

// The writer hands the sink whole pages from page-aligned memory, each piece
// ending at a page boundary of the output, whatever lines and runs filled
// it; only the final flush writes a part of a page. The first piece is
// small, so that a failed write is seen early.
TEST(LineWriter, WritesWholePagesFromAlignedMemory) {
  struct Case {
    const char* name;
    std::size_t line_size;     // output lines of about this size
    std::size_t passed_bytes;  // runs of passed lines of this size between them (0: none)
  };
  const Case cases[] = {
      {"short lines", 37, 0},
      {"short lines and runs", 29, 3000},
      {"runs larger than a piece", 40, 300000},
      {"lines longer than the buffer", 3u << 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PieceRecordingSink sink;
    std::string expected;
    {
      LineWriter writer(sink, "\r\n");
      std::mt19937 random(7);
      for (int i = 0; expected.size() < (9u << 20); ++i) {
        const std::size_t blanks = random() % 9;
        const std::string text(c.line_size / 2 + random() % c.line_size,
                               static_cast<char>('a' + i % 26));
        writer.WriteOutputLine(blanks, text, LineOrigin{});
        expected += std::string(blanks, ' ') + text + "\r\n";
        if (c.passed_bytes > 0) {
          std::string run;
          while (run.size() < c.passed_bytes) run += "* " + std::to_string(i) + "\r\n";
          writer.WritePassedLines({run, 1, "\r\n", kPassThroughRow});
          expected += run;
        }
      }
      ASSERT_TRUE(writer.Flush());
    }
    ASSERT_EQ(sink.bytes, expected);
    ASSERT_GE(sink.pieces.size(), 3u);
    EXPECT_LE(sink.pieces.front().size, LineWriter::kFirstPieceBytes);
    std::size_t offset = 0;
    for (std::size_t i = 0; i < sink.pieces.size(); ++i) {
      SCOPED_TRACE("piece " + std::to_string(i));
      EXPECT_EQ(sink.pieces[i].address % kPageBytes, 0u);
      EXPECT_LE(sink.pieces[i].size, LineWriter::kDefaultBufferSize);
      offset += sink.pieces[i].size;
      if (i + 1 < sink.pieces.size()) {
        EXPECT_EQ(offset % kPageBytes, 0u);
      }
    }
  }
}

// PutLine against its plain twin, for every size class of its moves: the
// same bytes up to the line's end and the same end. Each text lies in a
// block of exactly its size, so that a read outside it shows under ASan.
TEST(LineWriter, PutLinePutsWhatThePlainCopyPuts) {
  // The counts lie on and beside multiples of 16, where a copy in blocks changes its way of moving
  // the bytes.
  const std::size_t blank_counts[] = {0, 1, 3, 15, 16, 17, 40};
  const std::size_t text_sizes[] = {0,  1,  2,  3,  4,  5,  7,  8,  9,   15, 16,
                                    17, 31, 32, 33, 47, 63, 64, 65, 100, 300};
  for (const char* line_end : {"\r\n", "\n"}) {
    for (std::size_t blanks : blank_counts) {
      for (std::size_t size : text_sizes) {
        SCOPED_TRACE(std::to_string(blanks) + " blanks, " + std::to_string(size) + " bytes");
        std::unique_ptr<char[]> text(new char[size]);
        for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
        const std::string_view line(text.get(), size);
        const std::size_t length = blanks + size + std::strlen(line_end);
        std::string plain(length, '#');
        // PutLine may write up to kPutLineSlack bytes past the line's end, so its buffer has that
        // much more room, and only the first `length` bytes are compared. The '#' filling occurs
        // in no expected line, so a skipped byte shows.
        std::string fast(length + kPutLineSlack, '#');
        ASSERT_EQ(PutLinePlainly(plain.data(), blanks, line, line_end), plain.data() + length);
        ASSERT_EQ(PutLine(fast.data(), blanks, line, line_end), fast.data() + length);
        EXPECT_EQ(fast.substr(0, length), plain);
      }
    }
  }
}

// A writer over a ByteBuffer puts behind the bytes it found what a writer
// over a stream writes, growing the buffer from nothing and past lines
// longer than all it held, and drops back to a mark; each kind of line:
// whole, in two parts, passed lines, and a passed line end of its own.
TEST(LineWriter, OverABufferPutsWhatItWouldWrite) {
  std::mt19937 random(3);
  for (std::size_t room_ahead : {std::size_t{0}, std::size_t{100}, kPageBytes}) {
    for (std::size_t reserved : {std::size_t{0}, std::size_t{10}, std::size_t{1} << 16}) {
      SCOPED_TRACE(std::to_string(room_ahead) + " ahead, " + std::to_string(reserved));
      StringSink sink;
      LineWriter plain(sink, "\r\n", 7);
      ByteBuffer output;
      output.ClearBehind(room_ahead);
      output.Reserve(reserved);
      output.Append("ahead", 5);
      LineWriter writer(output, "\r\n");
      writer.Resume();
      std::size_t kept = 0;
      for (int i = 0; i < 300; ++i) {
        const std::string text(random() % 3 == 0 ? random() % 9000 : random() % 40,
                               static_cast<char>('a' + i % 26));
        const std::size_t blanks = random() % 30;
        const std::size_t marked = writer.bytes_put();
        const std::size_t marked_lines = writer.lines_written();
        switch (i % 4) {
          case 0:
            writer.PutOutputLine(blanks, text);
            break;
          case 1:
            writer.PutOutputLine(blanks, text.substr(0, text.size() / 3),
                                 text.substr(text.size() / 3));
            break;
          case 2:
            writer.WritePassedLines({text + "\r\n", 1, "\r\n", kPassThroughRow});
            break;
          default:
            writer.WritePassedLines({text + "\n", 1, "\n", kPassThroughRow});
            break;
        }
        if (i % 7 == 6) {
          writer.DropBackTo(marked, marked_lines);
          continue;
        }
        ++kept;
        switch (i % 4) {
          case 0:
            plain.PutOutputLine(blanks, text);
            break;
          case 1:
            plain.PutOutputLine(blanks, text.substr(0, text.size() / 3),
                                text.substr(text.size() / 3));
            break;
          case 2:
            plain.WritePassedLines({text + "\r\n", 1, "\r\n", kPassThroughRow});
            break;
          default:
            plain.WritePassedLines({text + "\n", 1, "\n", kPassThroughRow});
            break;
        }
      }
      ASSERT_TRUE(writer.Flush());
      ASSERT_TRUE(plain.Flush());
      EXPECT_EQ(writer.lines_written(), kept);
      EXPECT_EQ(output.view(), "ahead" + sink.bytes());
      EXPECT_EQ(output.room_ahead(), std::min(room_ahead, kPageBytes));
    }
  }
}

// SameLineEnd against the comparison of the texts, for every pair of line
// ends of up to two bytes.
TEST(LineWriter, SameLineEndIsEquality) {
  // Each pair is tried in both orders. The list has texts that share a first byte but differ in
  // length, such as "\n" and "\n\n", and texts with the same bytes in another order, "\r\n" and
  // "\n\r".
  const std::string_view ends[] = {"", "\n", "\r", "\r\n", "\n\r", "\r\r", "\n\n"};
  for (std::string_view a : ends) {
    for (std::string_view b : ends) {
      EXPECT_EQ(SameLineEnd(a, b), a == b)
          << Printable(std::string(a)) << " " << Printable(std::string(b));
    }
  }
}

}  // namespace
}  // namespace prg2zarvo
