#include <windows.h>

#include <bitset>
#include <thread>

#include "platform/processors.h"

namespace prg2zarvo {

int ProcessorsAvailable() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) {
    const int count = static_cast<int>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
    if (count > 0) return count;
  }
  // Where the system does not say, every processor the machine has.
  const unsigned present = std::thread::hardware_concurrency();
  return present > 0 ? static_cast<int>(present) : 1;
}

}  // namespace prg2zarvo
