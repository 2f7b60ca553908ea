// Writing an output while hashing it, as its manifest records it.
#ifndef PRG2ZARVO_BATCH_CORE_HASHING_SINK_H_
#define PRG2ZARVO_BATCH_CORE_HASHING_SINK_H_

#include <cstddef>
#include <cstdint>

#include "platform/byte_stream.h"
#include "platform/file.h"
#include "state/content_hash.h"

namespace prg2zarvo {

// Writes to a file it does not own (null: the bytes are dropped) and hashes
// what it writes.
class HashingSink : public ByteSink {
 public:
  explicit HashingSink(DiskFile* file) : file_(file) {}
  bool Write(const char* data, std::size_t size) override;
  SystemError error() const override { return file_ != nullptr ? file_->error() : SystemError(); }
  std::uint64_t Digest() const { return hash_.Digest(); }

  // With `on`, a write that fails for a full disk stops the writing but
  // not the hashing: the writes report success from then on, and
  // full_disk_error() tells what happened, for a caller that needs the
  // hash of the whole conversion more than its bytes.
  void set_hash_on_full_disk(bool on) { hash_on_full_disk_ = on; }
  SystemError full_disk_error() const { return full_disk_error_; }

  // Every `interval` bytes, starts writing the bytes before to disk without
  // waiting, so that a large file is mostly there when it is flushed. Only
  // a hint; 0 (the default) never.
  void set_writeback_interval(std::size_t interval) { writeback_interval_ = interval; }

 private:
  DiskFile* file_;
  ContentHash hash_;
  std::size_t writeback_interval_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t written_back_ = 0;
  bool hash_on_full_disk_ = false;
  SystemError full_disk_error_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CORE_HASHING_SINK_H_
