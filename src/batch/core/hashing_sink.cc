/*
 * Hashes the bytes before trying to write them, so the digest covers them even when a full disk
 * has stopped the writing.
 */
#include "batch/core/hashing_sink.h"

namespace prg2zarvo {

bool HashingSink::Write(const char* data, std::size_t size) {
  hash_.Update(data, size);
  if (file_ == nullptr || full_disk_error_) return true;
  if (!file_->Write(data, size)) {
    if (!hash_on_full_disk_ || file_->error().kind() != ErrorKind::kDiskFull) return false;
    full_disk_error_ = file_->error();
    return true;
  }
  written_ += size;
  // With an interval of 100, two writes of 60 start one write-back of 120 bytes.
  if (writeback_interval_ > 0 && written_ - written_back_ >= writeback_interval_) {
    file_->StartWriteBack(written_back_, written_ - written_back_);
    written_back_ = written_;
  }
  return true;
}

}  // namespace prg2zarvo
