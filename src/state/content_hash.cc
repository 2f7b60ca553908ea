/*
 * Computes the 64-bit XXH64 hash with seed 0 over bytes that arrive in pieces, and turns hash
 * values into hex text and back. Full 32-byte stripes are mixed into four lanes at once, and up to
 * 31 leftover bytes wait in a pending buffer. The digest folds lanes, total length and leftovers
 * together without changing them, so more data can be added afterwards. How the input is split
 * into pieces does not affect the result.
 */
#include "state/content_hash.h"

#include <cstring>

namespace prg2zarvo {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;

std::uint64_t RotateLeft(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// Byte order is fixed (little-endian) so that manifests move between machines.
std::uint64_t Read64(const unsigned char* p) {
  std::uint64_t v = 0;
  // Going from the last byte down leaves p[0] lowest on any machine, and byte reads need no
  // alignment.
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

std::uint64_t Read32(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

std::uint64_t Round(std::uint64_t acc, std::uint64_t input) {
  acc += input * kPrime2;
  acc = RotateLeft(acc, 31);
  return acc * kPrime1;
}

std::uint64_t MergeRound(std::uint64_t acc, std::uint64_t value) {
  acc ^= Round(0, value);
  return acc * kPrime1 + kPrime4;
}

void Stripe(std::uint64_t acc[4], const unsigned char* p) {
  for (int i = 0; i < 4; ++i) acc[i] = Round(acc[i], Read64(p + 8 * i));
}

}  // namespace

ContentHash::ContentHash() : acc_{kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1}, pending_{} {}

void ContentHash::Update(const char* data, std::size_t size) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  // Counted here because size shrinks below, and the digest needs the full length.
  total_ += size;
  if (pending_size_ > 0) {
    // Tops up a partial stripe first. With 20 bytes pending and 50 arriving, 12 complete it, the
    // loop below takes 32 and 6 stay pending.
    const std::size_t n = size < 32 - pending_size_ ? size : 32 - pending_size_;
    std::memcpy(pending_ + pending_size_, p, n);
    pending_size_ += n;
    p += n;
    size -= n;
    if (pending_size_ < 32) return;
    Stripe(acc_, pending_);
    pending_size_ = 0;
  }
  while (size >= 32) {
    Stripe(acc_, p);
    p += 32;
    size -= 32;
  }
  if (size > 0) std::memcpy(pending_, p, size);
  pending_size_ = size;
}

std::uint64_t ContentHash::Digest() const {
  std::uint64_t h;
  // Under 32 bytes no stripe has run, so the lanes still hold their starting values.
  if (total_ >= 32) {
    h = RotateLeft(acc_[0], 1) + RotateLeft(acc_[1], 7) + RotateLeft(acc_[2], 12) +
        RotateLeft(acc_[3], 18);
    for (int i = 0; i < 4; ++i) h = MergeRound(h, acc_[i]);
  } else {
    h = acc_[2] + kPrime5;  // acc_[2] still holds the seed
  }
  h += total_;
  const unsigned char* p = pending_;
  std::size_t size = pending_size_;
  // A tail of 13 bytes is mixed as one group of 8, one of 4 and one single byte.
  while (size >= 8) {
    h ^= Round(0, Read64(p));
    h = RotateLeft(h, 27) * kPrime1 + kPrime4;
    p += 8;
    size -= 8;
  }
  if (size >= 4) {
    h ^= Read32(p) * kPrime1;
    h = RotateLeft(h, 23) * kPrime2 + kPrime3;
    p += 4;
    size -= 4;
  }
  while (size > 0) {
    h ^= *p * kPrime5;
    h = RotateLeft(h, 11) * kPrime1;
    ++p;
    --size;
  }
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  h ^= h >> 32;
  return h;
}

std::uint64_t HashBytes(std::string_view data) {
  ContentHash hash;
  hash.Update(data);
  return hash.Digest();
}

std::string HashHex(std::uint64_t hash) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  // Filled from the right, so leading zeros stay: 0x1f ends in "001f" and the text is always 16
  // digits.
  for (int i = 15; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kDigits[hash & 15];
    hash >>= 4;
  }
  return text;
}

bool ParseHashHex(std::string_view text, std::uint64_t* hash) {
  // Sixteen digits fill 64 bits exactly, so the shifts lose nothing. Uppercase digits are refused,
  // and *hash stays untouched on failure.
  if (text.size() != 16) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return false;
    }
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  *hash = value;
  return true;
}

}  // namespace prg2zarvo
