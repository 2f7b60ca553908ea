// The content hash kept for every output: 64-bit xxHash (XXH64, seed 0),
// computed incrementally while the output is written.
#ifndef PRG2ZARVO_STATE_CONTENT_HASH_H_
#define PRG2ZARVO_STATE_CONTENT_HASH_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace prg2zarvo {

class ContentHash {
 public:
  ContentHash();
  void Update(const char* data, std::size_t size);
  void Update(std::string_view data) { Update(data.data(), data.size()); }
  // The hash of everything given so far; the object can go on being updated.
  std::uint64_t Digest() const;

 private:
  std::uint64_t acc_[4];
  std::uint64_t total_ = 0;
  unsigned char pending_[32];
  std::size_t pending_size_ = 0;
};

std::uint64_t HashBytes(std::string_view data);

// 16 lower-case hex digits.
std::string HashHex(std::uint64_t hash);

// Parses 16 hex digits; false when `text` is not such a text.
bool ParseHashHex(std::string_view text, std::uint64_t* hash);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_STATE_CONTENT_HASH_H_
