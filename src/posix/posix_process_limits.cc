// Resource limits through getrlimit.
#include <sys/resource.h>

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

std::size_t AddressSpaceLimit() { return SoftLimit(RLIMIT_AS); }

}  // namespace prg2zarvo
