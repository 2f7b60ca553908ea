// Marks over a block: for each of a few characters known at compile time,
// one bit a byte over 64 bytes at a time, with AVX-512 or AVX2 where the
// processor has them and SSE2 or a word at a time where it does not. The
// line scan of the conversion loop is their one user; MarkCharactersPlainly
// is the twin they are tested against.
#ifndef PRG2ZARVO_TEXT_BLOCK_MARKS_H_
#define PRG2ZARVO_TEXT_BLOCK_MARKS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "text/byte_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define PRG2ZARVO_HAVE_AVX2_SCAN 1
#endif

namespace prg2zarvo {

// The number of bits set in `bits`, without a library call where the
// processor has no instruction for it.
inline int CountBits(std::uint64_t bits) {
#if defined(__POPCNT__)
  return __builtin_popcountll(bits);
#else
  bits -= (bits >> 1) & 0x5555555555555555ull;
  bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
  bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0full;
  return static_cast<int>((bits * 0x0101010101010101ull) >> 56);
#endif
}

// a + b + carry, leaving the carry out (0 or 1) in `carry`: the addition
// that carries a mark through the bits above it, one word after another.
// AddWithCarryPlainly is its twin.
inline std::uint64_t AddWithCarryPlainly(std::uint64_t a, std::uint64_t b, std::uint64_t& carry) {
  const std::uint64_t partial = a + b;
  const std::uint64_t sum = partial + carry;
  carry = static_cast<std::uint64_t>(partial < a) | static_cast<std::uint64_t>(sum < partial);
  return sum;
}

inline std::uint64_t AddWithCarry(std::uint64_t a, std::uint64_t b, std::uint64_t& carry) {
#if defined(PRG2ZARVO_HAVE_AVX2_SCAN)
  // One add-with-carry instruction instead of two comparisons.
  unsigned long long sum;
  carry = _addcarry_u64(static_cast<unsigned char>(carry), a, b, &sum);
  return sum;
#else
  return AddWithCarryPlainly(a, b, carry);
#endif
}

// A block is marked in pieces of this many bytes, one bit a byte.
inline constexpr std::size_t kMarkedPieceBytes = 64;

// For one piece: marks[k] has bit i set when byte i of the piece matches the
// k-th wanted character.
template <std::size_t N>
using PieceMarks = std::array<std::uint64_t, N>;

// Marks `pieces` pieces of 64 bytes from `begin` (all of them readable) for
// the characters of kWanted (a std::array of WantedCharacter with static
// storage, so that its characters are known where it is compiled): marks[j]
// for the piece that starts at begin + 64 * j.
template <const auto& kWanted>
void MarkCharactersPlainly(const char* begin, std::size_t pieces,
                           PieceMarks<kWanted.size()>* marks) {
  for (std::size_t j = 0; j < pieces; ++j) {
    const char* const piece = begin + kMarkedPieceBytes * j;
    for (std::size_t k = 0; k < kWanted.size(); ++k) {
      std::uint64_t bits = 0;
      for (std::size_t i = 0; i < kMarkedPieceBytes; ++i) {
        if (kWanted[k].Matches(piece[i])) bits |= std::uint64_t{1} << i;
      }
      marks[j][k] = bits;
    }
  }
}

namespace byte_scan_internal {

// Each variant marks one piece for every wanted character in turn, the
// characters spelled out at compile time (K... are their indexes).

#if defined(__SSE2__)
// Sixteen bytes at a time; the four sixteen-bit masks of a piece are joined
// into its word.
template <const auto& kWanted, std::size_t... K>
void MarkPiecesSse2(const char* begin, std::size_t pieces, PieceMarks<kWanted.size()>* marks,
                    std::index_sequence<K...>) {
  for (std::size_t j = 0; j < pieces; ++j) {
    const char* const piece = begin + kMarkedPieceBytes * j;
    std::uint64_t bits[kWanted.size()] = {};
    for (std::size_t q = 0; q < 4; ++q) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(piece + 16 * q));
      const __m128i folded = _mm_or_si128(x, _mm_set1_epi8(0x20));
      ((bits[K] |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                       kWanted[K].fold != 0 ? folded : x, _mm_set1_epi8(kWanted[K].wanted))))}
                   << (16 * q)),
       ...);
    }
    ((marks[j][K] = bits[K]), ...);
  }
}

template <const auto& kWanted>
void MarkCharactersSse2(const char* begin, std::size_t pieces, PieceMarks<kWanted.size()>* marks) {
  MarkPiecesSse2<kWanted>(begin, pieces, marks, std::make_index_sequence<kWanted.size()>());
}
#endif

#if defined(PRG2ZARVO_HAVE_AVX2_SCAN)
// Thirty-two bytes at a time, on processors that have AVX2.
template <const auto& kWanted, std::size_t... K>
__attribute__((target("avx2"))) void MarkPiecesAvx2(const char* begin, std::size_t pieces,
                                                    PieceMarks<kWanted.size()>* marks,
                                                    std::index_sequence<K...>) {
  for (std::size_t j = 0; j < pieces; ++j) {
    const char* const piece = begin + kMarkedPieceBytes * j;
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(piece));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(piece + 32));
    const __m256i low_folded = _mm256_or_si256(low, _mm256_set1_epi8(0x20));
    const __m256i high_folded = _mm256_or_si256(high, _mm256_set1_epi8(0x20));
    ((marks[j][K] =
          (std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
               kWanted[K].fold != 0 ? high_folded : high, _mm256_set1_epi8(kWanted[K].wanted))))}
           << 32) |
          static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
              kWanted[K].fold != 0 ? low_folded : low, _mm256_set1_epi8(kWanted[K].wanted))))),
     ...);
  }
}

template <const auto& kWanted>
__attribute__((target("avx2"))) void MarkCharactersAvx2(const char* begin, std::size_t pieces,
                                                        PieceMarks<kWanted.size()>* marks) {
  MarkPiecesAvx2<kWanted>(begin, pieces, marks, std::make_index_sequence<kWanted.size()>());
}

// Sixty-four bytes at a time, on processors that have AVX-512BW: a compare
// gives a piece's mask at once.
template <const auto& kWanted, std::size_t... K>
__attribute__((target("avx512bw"))) void MarkPiecesAvx512(const char* begin, std::size_t pieces,
                                                          PieceMarks<kWanted.size()>* marks,
                                                          std::index_sequence<K...>) {
  for (std::size_t j = 0; j < pieces; ++j) {
    const __m512i x = _mm512_loadu_si512(begin + kMarkedPieceBytes * j);
    const __m512i folded = _mm512_or_si512(x, _mm512_set1_epi8(0x20));
    ((marks[j][K] = _mm512_cmpeq_epi8_mask(kWanted[K].fold != 0 ? folded : x,
                                           _mm512_set1_epi8(kWanted[K].wanted))),
     ...);
  }
}

template <const auto& kWanted>
__attribute__((target("avx512bw"))) void MarkCharactersAvx512(const char* begin, std::size_t pieces,
                                                              PieceMarks<kWanted.size()>* marks) {
  MarkPiecesAvx512<kWanted>(begin, pieces, marks, std::make_index_sequence<kWanted.size()>());
}

bool ProcessorHasAvx2();
bool ProcessorHasAvx512();
bool ProcessorHasPopcount();
#endif

}  // namespace byte_scan_internal

// The same marks, as many bytes at a time as the processor allows. Every
// fold in kWanted must be 0 or 0x20.
template <const auto& kWanted>
void MarkCharacters(const char* begin, std::size_t pieces, PieceMarks<kWanted.size()>* marks) {
#if defined(PRG2ZARVO_HAVE_AVX2_SCAN)
  if (byte_scan_internal::ProcessorHasAvx512()) {
    byte_scan_internal::MarkCharactersAvx512<kWanted>(begin, pieces, marks);
    return;
  }
  if (byte_scan_internal::ProcessorHasAvx2()) {
    byte_scan_internal::MarkCharactersAvx2<kWanted>(begin, pieces, marks);
    return;
  }
#endif
#if defined(__SSE2__)
  byte_scan_internal::MarkCharactersSse2<kWanted>(begin, pieces, marks);
#else
  MarkCharactersPlainly<kWanted>(begin, pieces, marks);
#endif
}

// Marks of pairs of bytes over a block: bit i of a piece's word is set when
// byte i and the byte behind it (byte 0 of the next piece for byte 63) may
// be one of a set of pairs. A pair is given to one of eight groups; each
// byte is looked up by its low and by its high four bits, for the first and
// for the second byte of a pair, each lookup giving the groups the bits may
// stand in. A pair of bytes is marked when some group has all four: every
// pair of the set is marked, and some others are (the first bytes of one
// group with the second bytes of another pair of it), which the caller sorts
// out byte by byte. The lookups take one instruction for 16, 32 or 64 bytes
// where the processor has a byte shuffle (AVX2 or AVX-512); without one,
// PairMarksAvailable() is false and the caller looks at every place itself.
class PairTables {
 public:
  // Adds the pair (first, second); with `fold`, also the pairs of the bytes
  // that differ from them in bit 5 alone (the other case of a letter).
  void Add(char first, char second, bool fold);
  // Adds `first` followed by any byte, in a group of its own kind.
  void AddFirst(char first);

  // Whether the pair (first, second) is marked: the lookups of the two bytes.
  bool Marks(char first, char second) const {
    const auto b0 = static_cast<unsigned char>(first);
    const auto b1 = static_cast<unsigned char>(second);
    return (first_low[b0 & 15] & first_high[b0 >> 4] & second_low[b1 & 15] &
            second_high[b1 >> 4]) != 0;
  }

  std::uint8_t first_low[16] = {};
  std::uint8_t first_high[16] = {};
  std::uint8_t second_low[16] = {};
  std::uint8_t second_high[16] = {};

 private:
  // The group of pairs that begin with `first`: the same for both cases of
  // a letter; the last group is kept for AddFirst.
  static unsigned GroupOf(unsigned char first) { return ((first | 0x20u) * 5u >> 2) % 7u; }
  void Put(unsigned group, unsigned char first, unsigned char second);
  void PutFirst(unsigned group, unsigned char first);
};

// Marks `pieces` pieces of 64 bytes from `begin` for the pairs of `tables`
// (64 * pieces + 1 bytes readable, for the byte behind the last piece),
// one byte at a time.
inline void MarkPairsPlainly(const char* begin, std::size_t pieces, const PairTables& tables,
                             std::uint64_t* marks) {
  for (std::size_t j = 0; j < pieces; ++j) {
    const char* const piece = begin + kMarkedPieceBytes * j;
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < kMarkedPieceBytes; ++i) {
      if (tables.Marks(piece[i], piece[i + 1])) bits |= std::uint64_t{1} << i;
    }
    marks[j] = bits;
  }
}

namespace byte_scan_internal {
#if defined(PRG2ZARVO_HAVE_AVX2_SCAN)
// Each lane of 16 bytes is looked up in the same table of 16.
__attribute__((target("avx2"))) inline __m256i LookUp32(const std::uint8_t* table, __m256i index) {
  const __m256i lanes =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
  return _mm256_shuffle_epi8(lanes, index);
}

__attribute__((target("avx2"))) inline void MarkPairsAvx2(const char* begin, std::size_t pieces,
                                                          const PairTables& tables,
                                                          std::uint64_t* marks) {
  const __m256i low_bits = _mm256_set1_epi8(0x0f);
  for (std::size_t j = 0; j < pieces; ++j) {
    std::uint64_t bits = 0;
    for (std::size_t h = 0; h < 2; ++h) {
      const char* const at = begin + kMarkedPieceBytes * j + 32 * h;
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
      const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
      const __m256i first =
          _mm256_and_si256(LookUp32(tables.first_low, _mm256_and_si256(x, low_bits)),
                           LookUp32(tables.first_high,
                                    _mm256_and_si256(_mm256_srli_epi16(x, 4), low_bits)));
      const __m256i second =
          _mm256_and_si256(LookUp32(tables.second_low, _mm256_and_si256(y, low_bits)),
                           LookUp32(tables.second_high,
                                    _mm256_and_si256(_mm256_srli_epi16(y, 4), low_bits)));
      const __m256i none = _mm256_cmpeq_epi8(_mm256_and_si256(first, second),
                                             _mm256_setzero_si256());
      bits |= std::uint64_t{~static_cast<std::uint32_t>(_mm256_movemask_epi8(none))} << (32 * h);
    }
    marks[j] = bits;
  }
}

__attribute__((target("avx512bw"))) inline __m512i LookUp64(const std::uint8_t* table,
                                                           __m512i index) {
  // The zeroing form: the plain one leaves GCC 12 warning of undefined lanes.
  const __m512i lanes = _mm512_maskz_broadcast_i32x4(
      0xffff, _mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
  return _mm512_shuffle_epi8(lanes, index);
}

__attribute__((target("avx512bw"))) inline void MarkPairsAvx512(const char* begin,
                                                                std::size_t pieces,
                                                                const PairTables& tables,
                                                                std::uint64_t* marks) {
  const __m512i low_bits = _mm512_set1_epi8(0x0f);
  for (std::size_t j = 0; j < pieces; ++j) {
    const char* const at = begin + kMarkedPieceBytes * j;
    const __m512i x = _mm512_loadu_si512(at);
    const __m512i y = _mm512_loadu_si512(at + 1);
    const __m512i first = _mm512_and_si512(
        LookUp64(tables.first_low, _mm512_and_si512(x, low_bits)),
        LookUp64(tables.first_high, _mm512_and_si512(_mm512_srli_epi16(x, 4), low_bits)));
    const __m512i second = _mm512_and_si512(
        LookUp64(tables.second_low, _mm512_and_si512(y, low_bits)),
        LookUp64(tables.second_high, _mm512_and_si512(_mm512_srli_epi16(y, 4), low_bits)));
    marks[j] = _mm512_test_epi8_mask(first, second);
  }
}
#endif
}  // namespace byte_scan_internal

// Whether MarkPairs runs on this processor.
inline bool PairMarksAvailable() {
#if defined(PRG2ZARVO_HAVE_AVX2_SCAN)
  return byte_scan_internal::ProcessorHasAvx2();
#else
  return false;
#endif
}

// MarkPairsPlainly, many bytes at a time; only where PairMarksAvailable().
inline void MarkPairs(const char* begin, std::size_t pieces, const PairTables& tables,
                      std::uint64_t* marks) {
#if defined(PRG2ZARVO_HAVE_AVX2_SCAN)
  if (byte_scan_internal::ProcessorHasAvx512()) {
    byte_scan_internal::MarkPairsAvx512(begin, pieces, tables, marks);
    return;
  }
  if (byte_scan_internal::ProcessorHasAvx2()) {
    byte_scan_internal::MarkPairsAvx2(begin, pieces, tables, marks);
    return;
  }
#endif
  MarkPairsPlainly(begin, pieces, tables, marks);
}

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_TEXT_BLOCK_MARKS_H_
