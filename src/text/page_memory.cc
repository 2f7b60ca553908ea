/*
 * Gets page-aligned raw buffers from operator new, left uninitialised, and frees them through the
 * owning pointer's deleter.
 */
#include "text/page_memory.h"

#include <new>

namespace prg2zarvo {

// The alignment here must equal the one AllocatePageMemory passes to new.
void PageMemoryDeleter::operator()(char* bytes) const {
  ::operator delete (bytes, std::align_val_t{kPageBytes});
}

PageMemory AllocatePageMemory(std::size_t size) {
  void* bytes = ::operator new (size > 0 ? size : 1, std::align_val_t{kPageBytes});
  return PageMemory(static_cast<char*>(bytes));
}

}  // namespace prg2zarvo
