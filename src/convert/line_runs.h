// Reads a source as the pieces the conversion loop hands to a converter:
// runs of lines that the converter surely passes through untouched, each run
// copied to the output whole, and the other lines one at a time.
#ifndef PRG2ZARVO_CONVERT_LINE_RUNS_H_
#define PRG2ZARVO_CONVERT_LINE_RUNS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert/line_reader.h"
#include "text/block_marks.h"

namespace prg2zarvo {

// Cuts the lines of a LineReader, exactly as its ReadLine cuts them, into
// pieces. A line is untouched when no key of the rewriting stages can stand
// in it, no key of the statement table begins it once its indent is taken
// off, it is not the suppress marker, and it holds none of the bytes the
// reader treats apart (NUL, character 26, a line feed inside a DOS line): the
// converter writes it as it stands, with nothing to report. Runs hold only
// untouched lines whose line end in the source is exactly the output's line
// end, so that the run's bytes are its output.
//
// The lines are found with marks made over many bytes at a time; a line that
// they cannot settle (one that runs past the marked bytes, or holds a byte
// the reader treats apart) is read with LineReader::ReadLine.
class LineRuns {
 public:
  struct Piece {
    // A run of untouched lines with their line ends, or one line without.
    std::string_view bytes;
    // The lines of a run; 0 when `bytes` is one line to convert.
    long untouched = 0;
    // For one line: false when no key of the rewriting stages can stand in
    // it (see rewrite/key_places.h).
    bool rewrite_keys = true;
    // For one line: where the first NUL dropped from it stood (see
    // LineReader::dropped_nul_column); 0 when none was.
    std::size_t dropped_nul_column = 0;
  };

  // `line_end` is what the output puts behind each line. With
  // `tabs_in_indent`, a line whose statement behind its blanks begins with a
  // tab is never untouched: the converter takes the tab for indent.
  LineRuns(LineReader& reader, std::string_view line_end, bool tabs_in_indent = false);

  // The next piece, valid until the next call; false at the end of the input
  // or at a failed read (see the reader's error()).
  bool Next(Piece* piece);

 private:
  // Next, counting the lines of a run with the processor's bit count or
  // without it.
  template <bool kBitCount>
  bool NextPiece(Piece* piece);
  bool NextPieceWithBitCount(Piece* piece);
  bool NextPieceWithoutBitCount(Piece* piece);
  // Per 64 bytes of the marked part of the window, one bit a byte: where
  // lines end (their carriage return, or line feed in that mode), the ends
  // of the lines that cannot join a run, and the bytes the reader treats
  // apart.
  struct Marks {
    std::uint64_t ends;
    std::uint64_t unrunnable;
    std::uint64_t apart;
    // The places where a rewriting key can stand.
    std::uint64_t keys;
  };
  static constexpr std::size_t kMarkedPieces = 64;

  // Marks the pieces of the window from the one that holds `line_start` (where
  // a line begins) on.
  void MarkFrom(std::size_t line_start);
  // Whether the statement that begins at `statement` (behind a line's
  // indent, with at least four bytes from its start on in the window, and
  // `room` in all) may take a row other than the pass-through row, or be the
  // suppress marker.
  bool StatementMayActAt(const char* statement, std::size_t room) const;
  // Whether one of `marks` stands from `start` to `end` of the window, both
  // in the marked pieces.
  bool MarkedBetween(std::uint64_t Marks::*marks, std::size_t start, std::size_t end) const;
  // Hands out the line from `start` to the end at `end` when the reader's
  // line rules give it from the marks alone; false when it must read it.
  bool LineToConvert(std::size_t start, std::size_t end, Piece* piece);
  bool ReadSingly(Piece* piece);

  LineReader& reader_;
  const bool dos_;
  const bool tabs_in_indent_;
  // The source's line ends equal the output's: untouched lines make runs.
  const bool runs_;
  // The processor counts bits with one instruction that the build may not
  // use everywhere.
  const bool bit_count_;
  // The first two bytes of every statement that may act (see
  // StatementMayActAt) are among these pairs: the pairs' marks spare the
  // test of the other statements, where the processor makes them.
  const bool pair_marks_;
  PairTables acting_pairs_;
  // The reader's buffered bytes; at_ is where its read position stands in them.
  std::string_view window_;
  std::size_t at_ = 0;
  // The marks of the pieces of the window from marked_from_ on.
  std::size_t marked_from_ = 0;
  std::size_t marked_count_ = 0;
  Marks marks_[kMarkedPieces];
  // A line found behind the last run, handed out next: [start, end), and
  // where the line after it starts.
  bool has_next_line_ = false;
  std::size_t next_start_ = 0;
  std::size_t next_end_ = 0;
  std::size_t next_next_ = 0;
  bool next_rewrite_keys_ = true;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_CONVERT_LINE_RUNS_H_
