#include "text/block_marks.h"

namespace prg2zarvo {

#if defined(PRG2ZARVO_HAVE_AVX2_SCAN)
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
