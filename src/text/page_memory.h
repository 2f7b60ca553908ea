// Memory that begins on a page boundary, for the buffers that the system
// copies whole blocks into and out of: the kernel copies a file's pages
// into a buffer and back several times faster when the buffer lies at the
// same place within a page as the file's bytes do.
#ifndef PRG2ZARVO_TEXT_PAGE_MEMORY_H_
#define PRG2ZARVO_TEXT_PAGE_MEMORY_H_

#include <cstddef>
#include <memory>

namespace prg2zarvo {

// The size of a page of memory and of a file's cache on every system built
// for; buffers and the pieces written are made of whole ones.
inline constexpr std::size_t kPageBytes = 4096;

// `size` rounded up to whole pages.
constexpr std::size_t WholePages(std::size_t size) {
  return (size + kPageBytes - 1) / kPageBytes * kPageBytes;
}

struct PageMemoryDeleter {
  void operator()(char* bytes) const;
};

// Bytes that begin on a page boundary.
using PageMemory = std::unique_ptr<char[], PageMemoryDeleter>;

// At least `size` bytes (one at least) that begin on a page boundary; throws
// std::bad_alloc as new does.
PageMemory AllocatePageMemory(std::size_t size);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_TEXT_PAGE_MEMORY_H_
