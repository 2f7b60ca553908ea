/*
 * Fills the half-byte lookup tables that pair marking reads, and reports which instruction sets
 * the processor has. Bits are only ever OR-ed in, so pairs may be added in any order and repeats
 * change nothing.
 */
#include "text/block_marks.h"

namespace prg2zarvo {

void PairTables::Put(unsigned group, unsigned char first, unsigned char second) {
  const auto bit = static_cast<std::uint8_t>(1u << group);
  first_low[first & 15] |= bit;
  first_high[first >> 4] |= bit;
  second_low[second & 15] |= bit;
  second_high[second >> 4] |= bit;
}

// Filling all sixteen places of both second tables lets any following byte pass for this group.
void PairTables::PutFirst(unsigned group, unsigned char first) {
  const auto bit = static_cast<std::uint8_t>(1u << group);
  first_low[first & 15] |= bit;
  first_high[first >> 4] |= bit;
  for (std::size_t i = 0; i < 16; ++i) {
    second_low[i] |= bit;
    second_high[i] |= bit;
  }
}

void PairTables::Add(char first, char second, bool fold) {
  const auto b0 = static_cast<unsigned char>(first);
  const auto b1 = static_cast<unsigned char>(second);
  // For 'D', (0x64 * 5 >> 2) % 7 gives group 6, bit 0x40.
  const unsigned group = GroupOf(b0);
  Put(group, b0, b1);
  if (fold) {
    // Bit 5 is one of the high four bits: the other case takes the same
    // group, so only the high lookups gain a place.
    Put(group, static_cast<unsigned char>(b0 ^ 0x20), static_cast<unsigned char>(b1 ^ 0x20));
    Put(group, b0, static_cast<unsigned char>(b1 ^ 0x20));
    Put(group, static_cast<unsigned char>(b0 ^ 0x20), b1);
  }
}

// GroupOf yields 0 to 6, so the all-accepting second lookups of group 7 never widen an ordinary
// pair.
void PairTables::AddFirst(char first) { PutFirst(7, static_cast<unsigned char>(first)); }

#if defined(PRG2ZARVO_HAVE_AVX2_SCAN)
// The static local asks the processor once; later calls reuse the answer.
bool byte_scan_internal::ProcessorHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

bool byte_scan_internal::ProcessorHasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512bw") != 0;
  return has;
}

bool byte_scan_internal::ProcessorHasPopcount() {
  static const bool has = __builtin_cpu_supports("popcnt") != 0;
  return has;
}
#endif

}  // namespace prg2zarvo
