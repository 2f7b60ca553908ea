// Resource limits through getrlimit.
#include <sys/resource.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/process_limits.h"

namespace prg2zarvo {

namespace {

std::size_t SoftLimit(int resource) {
  struct rlimit limit;
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace

std::size_t OpenFileLimit() { return SoftLimit(RLIMIT_NOFILE); }

void RaiseOpenFileLimit() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  const rlim_t soft = limit.rlim_cur;
  limit.rlim_cur = limit.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &limit) == 0) return;
  // Where the hard limit is unlimited, the system still bounds a process:
  // as many as it takes, down from the most a descriptor table may hold.
  for (rlim_t most = rlim_t{1} << 20; most > soft; most /= 2) {
    limit.rlim_cur = most;
    if (::setrlimit(RLIMIT_NOFILE, &limit) == 0) return;
  }
}

std::size_t AddressSpaceLimit() { return SoftLimit(RLIMIT_AS); }

void LimitAllocatorPools(int pools) {
#ifdef __GLIBC__
  // glibc's arenas: each reserves 64 MiB of address space on 64-bit systems.
  ::mallopt(M_ARENA_MAX, pools);
#else
  (void)pools;
#endif
}

}  // namespace prg2zarvo
