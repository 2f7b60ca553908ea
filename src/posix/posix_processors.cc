#include <sched.h>

#include <thread>

#include "platform/processors.h"

namespace prg2zarvo {

int ProcessorsAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  // Where the system does not say, every processor the machine has.
  const unsigned present = std::thread::hardware_concurrency();
  return present > 0 ? static_cast<int>(present) : 1;
}

}  // namespace prg2zarvo
