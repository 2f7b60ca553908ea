#include "convert/line_runs.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "convert/converter.h"
#include "rewrite/key_places.h"
#include "statements/statement_table.h"
#include "text/block_marks.h"

namespace prg2zarvo {

namespace {

// The characters marked, in this order: the two line end bytes, the two
// other bytes the reader treats apart, the blank, then the characters the
// rewriting keys' places are made from.
enum MarkIndex : std::size_t {
  kCarriageReturn,
  kLineFeed,
  kNul,
  kEndOfFileMark,
  kBlank,
  kFirstKeyCharacter,
  kMarkCount = kFirstKeyCharacter + kRewriteKeyCharacterCount,
};

constexpr std::array<WantedCharacter, kMarkCount> MarkedCharacters() {
  std::array<WantedCharacter, kMarkCount> wanted = {
      {{'\r', 0}, {'\n', 0}, {'\0', 0}, {'\x1a', 0}, {' ', 0}}};
  for (std::size_t k = 0; k < kRewriteKeyCharacterCount; ++k) {
    wanted[kFirstKeyCharacter + k] = kRewriteKeyCharacters[k];
  }
  return wanted;
}

constexpr std::array<WantedCharacter, kMarkCount> kMarked = MarkedCharacters();
constexpr std::uint64_t kAll = ~std::uint64_t{0};

inline std::size_t LowestBit(std::uint64_t bits) {
  return static_cast<std::size_t>(__builtin_ctzll(bits));
}
inline std::size_t HighestBit(std::uint64_t bits) {
  return 63 - static_cast<std::size_t>(__builtin_clzll(bits));
}

}  // namespace

LineRuns::LineRuns(LineReader& reader, std::string_view line_end, bool tabs_in_indent)
    : reader_(reader),
      dos_(reader.line_ends() == LineEnds::kDos),
      tabs_in_indent_(tabs_in_indent),
      runs_(line_end == (dos_ ? std::string_view("\r\n") : std::string_view("\n"))),
#if defined(PRG2ZARVO_HAVE_AVX2_SCAN) && !defined(__POPCNT__)
      bit_count_(byte_scan_internal::ProcessorHasPopcount()),
#else
      bit_count_(false),
#endif
      pair_marks_(PairMarksAvailable()) {
  namespace internal = statement_table_internal;
  // Every key start, folded, as MayBeginWithKeyStartFolded takes them.
  for (const auto& bucket : internal::kKeyStartBuckets.buckets) {
    for (const internal::KeyStartEntry& entry : bucket) {
      if ((entry.mask & 0xff) == 0) continue;
      const auto first = static_cast<char>(entry.word & 0xff);
      if ((entry.mask & 0xff00) == 0) {
        acting_pairs_.AddFirst(first);
        acting_pairs_.AddFirst(static_cast<char>(first ^ 0x20));
      } else {
        acting_pairs_.Add(first, static_cast<char>(entry.word >> 8 & 0xff), /*fold=*/true);
      }
    }
  }
  // The statements that begin with SET, which the words behind it tell
  // apart, and the suppress marker.
  acting_pairs_.Add('s', 'e', /*fold=*/true);
  acting_pairs_.Add(kSuppressMarker[0], kSuppressMarker[1], /*fold=*/false);
  if (tabs_in_indent_) acting_pairs_.AddFirst('\t');
}

namespace {

// Four bytes from `at` on, the first in the lowest byte.
inline std::uint32_t FourBytes(const char* at) {
  std::uint32_t four;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(&four, at, sizeof four);
#else
  four = 0;
  for (std::size_t b = 0; b < sizeof four; ++b) {
    four |= std::uint32_t{static_cast<unsigned char>(at[b])} << (8 * b);
  }
#endif
  return four;
}

// Whether a statement that begins with SET may go on with a key: its next
// four bytes from `at` on. Apart, so that the test of every statement stays
// small enough to be put in place.
[[gnu::noinline]] bool MayGoOnAfterSetAt(const char* at) {
  return MayGoOnAfterSetFolded(FourBytes(at) | 0x20202020);
}

}  // namespace

inline bool LineRuns::StatementMayActAt(const char* statement, std::size_t room) const {
  // A shorter statement is followed by its line end.
  const std::uint32_t four = FourBytes(statement);
  const std::uint32_t suppress_marker = static_cast<unsigned char>(kSuppressMarker[0]) |
                                        static_cast<unsigned char>(kSuppressMarker[1]) << 8 |
                                        static_cast<unsigned char>(dos_ ? '\r' : '\n') << 16;
  const bool suppressing = (four & 0xffffff) == suppress_marker;
  const std::uint32_t folded = four | 0x20202020;
  bool may_begin_key = MayBeginWithKeyStartFolded(folded);
  // Many statements begin with SET and a word no key goes on with (SET TALK
  // OFF): the next four bytes tell, where the window holds them.
  if (folded == statement_table_internal::kSetFolded && room >= 8) {
    may_begin_key = MayGoOnAfterSetAt(statement + 4);
  }
  const bool behind_tab = tabs_in_indent_ && statement[0] == '\t';
  return (static_cast<unsigned>(suppressing) | static_cast<unsigned>(may_begin_key) |
          static_cast<unsigned>(behind_tab)) != 0;
}

void LineRuns::MarkFrom(std::size_t line_start) {
  marked_from_ = line_start / kMarkedPieceBytes * kMarkedPieceBytes;
  const std::size_t left = window_.size() - marked_from_;
  const std::size_t whole = std::min(left / kMarkedPieceBytes, kMarkedPieces);
  PieceMarks<kMarkCount> raw[kMarkedPieces + 1];
  MarkCharacters<kMarked>(window_.data() + marked_from_, whole, raw);
  marked_count_ = whole;
  if (whole < kMarkedPieces && left % kMarkedPieceBytes != 0) {
    // The last bytes of the window, copied ahead of blanks so that no byte
    // past the window is read; no line ends among them.
    char last[kMarkedPieceBytes];
    std::memset(last, ' ', sizeof last);
    std::memcpy(last, window_.data() + marked_from_ + whole * kMarkedPieceBytes,
                left % kMarkedPieceBytes);
    MarkCharacters<kMarked>(last, 1, raw + whole);
    ++marked_count_;
  }
  // The pairs of the marked pieces, where the processor makes them; the
  // byte behind the last piece may lie outside the window, so its pairs are
  // made from a copy, ahead of a blank.
  std::uint64_t pairs[kMarkedPieces + 1];
  if (pair_marks_ && marked_count_ > 0) {
    const std::size_t direct = whole * kMarkedPieceBytes < left ? whole : whole - (whole > 0);
    MarkPairs(window_.data() + marked_from_, direct, acting_pairs_, pairs);
    for (std::size_t j = direct; j < marked_count_; ++j) {
      char copy[kMarkedPieceBytes + 1];
      std::memset(copy, ' ', sizeof copy);
      const std::size_t from = j * kMarkedPieceBytes;
      std::memcpy(copy, window_.data() + marked_from_ + from,
                  std::min(kMarkedPieceBytes, left - from));
      MarkPairs(copy, 1, acting_pairs_, pairs + j);
    }
  }
  // Behind the last piece: no line feed is known there.
  raw[marked_count_][kLineFeed] = 0;

  // One pass over the pieces, each with what moves in from the piece before.
  // What comes ahead of the first piece belongs to lines before
  // `line_start`, which start nothing.
  const PieceMarks<kMarkCount> none{};
  const char* const data = window_.data();
  std::uint64_t start_carry = 0;
  std::uint64_t statement_carry = 0;
  std::uint64_t lone_carry = 0;
  std::uint64_t unrunnable_carry = 0;
  for (std::size_t j = 0; j < marked_count_; ++j) {
    const PieceMarks<kMarkCount>& m = raw[j];
    const PieceMarks<kMarkCount>& before = j > 0 ? raw[j - 1] : none;
    std::uint64_t apart = m[kNul] | m[kEndOfFileMark];
    std::uint64_t ends;
    std::uint64_t starts;
    std::uint64_t lone_ends = 0;
    if (dos_) {
      ends = m[kCarriageReturn];
      // A line feed ends a DOS line only right behind the carriage return
      // that ends it; any other belongs to the line, which the reader cuts.
      const std::uint64_t behind_return = (ends << 1) | (before[kCarriageReturn] >> 63);
      const std::uint64_t line_feeds = m[kLineFeed] & behind_return;
      apart |= m[kLineFeed] & ~line_feeds;
      starts = (line_feeds << 1) | start_carry;
      start_carry = line_feeds >> 63;
      // A carriage return without its line feed: the line does not join a
      // run, nor does the next one, whose start the marks do not give.
      lone_ends = ends & ~((m[kLineFeed] >> 1) | (raw[j + 1][kLineFeed] << 63));
    } else {
      ends = m[kLineFeed];
      starts = (ends << 1) | start_carry;
      start_carry = ends >> 63;
    }
    if (j == 0) starts |= std::uint64_t{1} << (line_start % kMarkedPieceBytes);
    // A line's statement begins at its first byte that is not a blank: a
    // start carries through the blanks behind it.
    const std::uint64_t blanks = m[kBlank];
    const std::uint64_t statements =
        AddWithCarry(blanks, starts, statement_carry) & ~blanks & ~ends;
    const std::uint64_t inside_keys =
        RewriteKeyPlaces(m.data() + kFirstKeyCharacter, before.data() + kFirstKeyCharacter, window_,
                         marked_from_ + j * kMarkedPieceBytes);
    const std::uint64_t after_lone = (lone_ends << 1) | lone_carry;
    lone_carry = lone_ends >> 63;

    // The statements that may act, each from its first four bytes. One with
    // fewer than four bytes of the window from its start on is taken to
    // act: its line, if it ends in the window at all, is one of its last,
    // and is converted on its own.
    const std::size_t base = marked_from_ + j * kMarkedPieceBytes;
    std::uint64_t acting = 0;
    std::uint64_t tested = statements;
    // The pairs mark every statement that may act; those near the window's
    // end are taken to act below.
    if (pair_marks_ && base + kMarkedPieceBytes + 4 <= window_.size()) tested &= pairs[j];
    for (std::uint64_t s = tested; s != 0; s &= s - 1) {
      const std::size_t at = base + LowestBit(s);
      const bool may = at + 4 > window_.size() || StatementMayActAt(data + at, window_.size() - at);
      acting |= std::uint64_t{may} << LowestBit(s);
    }

    // A mark inside a line carries through to the line's end: the addition
    // carries each lowest mark of a line through the bytes that are not
    // line ends up to the line's end.
    const std::uint64_t inside = ~ends;
    Marks& out = marks_[j];
    out.ends = ends;
    out.unrunnable =
        (AddWithCarry(inside, apart | after_lone | acting | inside_keys, unrunnable_carry) & ends) |
        lone_ends;
    // Only the line handed out to convert is asked about these, so they are
    // not carried to the ends: that line looks for them itself.
    out.apart = apart;
    out.keys = inside_keys;
  }
}

bool LineRuns::ReadSingly(Piece* piece) {
  // The reader may fill its buffer again: the window is found afresh.
  window_ = {};
  at_ = 0;
  marked_count_ = 0;
  has_next_line_ = false;
  if (reader_.AtEnd()) return false;
  piece->untouched = 0;
  piece->rewrite_keys = true;
  const bool ok = reader_.ReadLine(&piece->bytes);
  piece->dropped_nul_column = reader_.dropped_nul_column();
  return ok;
}

bool LineRuns::MarkedBetween(std::uint64_t Marks::*marks, std::size_t start,
                             std::size_t end) const {
  const std::size_t first = (start - marked_from_) / kMarkedPieceBytes;
  const std::size_t last = (end - marked_from_) / kMarkedPieceBytes;
  const std::uint64_t from = kAll << (start % kMarkedPieceBytes);
  const std::uint64_t to = kAll >> (kMarkedPieceBytes - 1 - end % kMarkedPieceBytes);
  if (first == last) return (marks_[first].*marks & from & to) != 0;
  std::uint64_t marked = (marks_[first].*marks & from) | (marks_[last].*marks & to);
  for (std::size_t j = first + 1; j < last; ++j) marked |= marks_[j].*marks;
  return marked != 0;
}

bool LineRuns::LineToConvert(std::size_t start, std::size_t end, Piece* piece) {
  if (MarkedBetween(&Marks::apart, start, end)) return false;
  std::size_t next = end + 1;
  if (dos_) {
    // The line feed that may follow lies beyond the window: the reader looks.
    if (next == window_.size()) return false;
    if (window_[next] == '\n') ++next;
  }
  piece->bytes = window_.substr(start, end - start);
  piece->untouched = 0;
  piece->rewrite_keys = MarkedBetween(&Marks::keys, start, end);
  next_start_ = start;
  next_end_ = end;
  next_next_ = next;
  next_rewrite_keys_ = piece->rewrite_keys;
  return true;
}

bool LineRuns::Next(Piece* piece) {
  return bit_count_ ? NextPieceWithBitCount(piece) : NextPieceWithoutBitCount(piece);
}

#if defined(PRG2ZARVO_HAVE_AVX2_SCAN) && !defined(__POPCNT__)
// The build does not take the bit count instruction for granted: where the
// processor has it, the lines of a run are counted with it.
__attribute__((target("popcnt"))) bool LineRuns::NextPieceWithBitCount(Piece* piece) {
  return NextPiece<true>(piece);
}
#else
bool LineRuns::NextPieceWithBitCount(Piece* piece) { return NextPiece<false>(piece); }
#endif

[[gnu::noinline]] bool LineRuns::NextPieceWithoutBitCount(Piece* piece) {
  return NextPiece<false>(piece);
}

template <bool kBitCount>
[[gnu::always_inline]] inline bool LineRuns::NextPiece(Piece* piece) {
  if (!runs_) return ReadSingly(piece);
  // Only a line read singly can hold a NUL.
  piece->dropped_nul_column = 0;
  if (has_next_line_) {
    has_next_line_ = false;
    piece->bytes = window_.substr(next_start_, next_end_ - next_start_);
    piece->untouched = 0;
    piece->rewrite_keys = next_rewrite_keys_;
    reader_.Consume(next_next_ - at_);
    at_ = next_next_;
    return true;
  }
  if (at_ >= window_.size()) {
    window_ = reader_.Buffered();
    at_ = 0;
    marked_count_ = 0;
    if (window_.empty()) return false;
  }
  const std::size_t marked_end = marked_from_ + marked_count_ * kMarkedPieceBytes;
  if (marked_count_ == 0 || at_ < marked_from_ || at_ >= marked_end) MarkFrom(at_);
  const std::size_t line_end_size = dos_ ? 2 : 1;
  long count = 0;
  // Where the line after the last one counted starts.
  std::size_t line_start = at_;
  std::size_t piece_index = (at_ - marked_from_) / kMarkedPieceBytes;
  std::uint64_t from = kAll << (at_ % kMarkedPieceBytes);
  for (;;) {
    if (piece_index == marked_count_) {
      if (count > 0) break;
      // The line runs past the marked pieces: marked again from its start,
      // unless it started them already.
      if (line_start < marked_from_ + kMarkedPieceBytes) return ReadSingly(piece);
      MarkFrom(line_start);
      piece_index = 0;
      from = kAll << (line_start % kMarkedPieceBytes);
      continue;
    }
    const Marks& m = marks_[piece_index];
    const std::size_t base = marked_from_ + piece_index * kMarkedPieceBytes;
    const std::uint64_t ends = m.ends & from;
    const std::uint64_t unrunnable = m.unrunnable & from;
    if (unrunnable == 0) {
      if (ends != 0) {
        // Inlined into a function built for the bit count instruction, the
        // builtin is that instruction.
        count += kBitCount ? __builtin_popcountll(ends) : CountBits(ends);
        line_start = base + HighestBit(ends) + line_end_size;
      }
      ++piece_index;
      from = kAll;
      continue;
    }
    const std::uint64_t first_unrunnable = unrunnable & (0 - unrunnable);
    const std::uint64_t runnable = ends & (first_unrunnable - 1);
    if (runnable != 0) {
      count += kBitCount ? __builtin_popcountll(runnable) : CountBits(runnable);
      line_start = base + HighestBit(runnable) + line_end_size;
    }
    const std::size_t end = base + LowestBit(first_unrunnable);
    if (count == 0) {
      if (!LineToConvert(line_start, end, piece)) {
        return ReadSingly(piece);
      }
      reader_.Consume(next_next_ - at_);
      at_ = next_next_;
      return true;
    }
    Piece line;
    has_next_line_ = LineToConvert(line_start, end, &line);
    break;
  }
  piece->bytes = window_.substr(at_, line_start - at_);
  piece->untouched = count;
  reader_.Consume(line_start - at_);
  at_ = line_start;
  return true;
}

}  // namespace prg2zarvo
