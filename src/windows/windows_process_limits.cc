// Windows sets no limit that the process could size its work to: handles
// are bounded only by memory, and so is the address space of a 64-bit
// process.
#include "platform/process_limits.h"

namespace prg2zarvo {

std::size_t OpenFileLimit() { return 0; }

void RaiseOpenFileLimit() {}

std::size_t AddressSpaceLimit() { return 0; }

// The Windows heap needs no pools kept apart per thread.
void LimitAllocatorPools(int) {}

}  // namespace prg2zarvo
