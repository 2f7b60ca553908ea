/*
 * Keeps an append-only byte log whose older part lies in a temporary file and whose newest part
 * lies in memory. Write fills the memory and, when the next bytes do not fit, moves what is held
 * to the file through Spill and WriteToFile. CopyTo and Reader therefore go through the file
 * first, up to spilled_, and then through memory_. The first failure stays in error_ and stops
 * further writes until Clear.
 */
#include "batch/core/spill.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace prg2zarvo {

namespace {

constexpr std::size_t kReadChunk = 64 << 10;

}  // namespace

// A limit of 0 becomes 1.
SpillBuffer::SpillBuffer(std::size_t memory_limit)
    : memory_limit_(std::max<std::size_t>(memory_limit, 1)) {}

SpillBuffer::~SpillBuffer() { Clear(); }

SpillBuffer::SpillBuffer(SpillBuffer&& other) noexcept
    : memory_limit_(other.memory_limit_),
      memory_(std::move(other.memory_)),
      file_(std::move(other.file_)),
      spilled_(std::exchange(other.spilled_, 0)),
      error_(std::exchange(other.error_, SystemError())) {
  // A moved-from string may hold anything, so it is emptied to agree with the zeroed spilled_: the
  // source is left an empty log.
  other.memory_.clear();
}

SpillBuffer& SpillBuffer::operator=(SpillBuffer&& other) noexcept {
  if (this != &other) {
    Clear();
    memory_limit_ = other.memory_limit_;
    memory_ = std::move(other.memory_);
    file_ = std::move(other.file_);
    spilled_ = std::exchange(other.spilled_, 0);
    error_ = std::exchange(other.error_, SystemError());
    other.memory_.clear();
  }
  return *this;
}

std::string SpillBuffer::Directory() { return TemporaryDirectory(); }

void SpillBuffer::Clear() {
  file_.Close();
  spilled_ = 0;
  memory_.clear();
  error_ = SystemError();
}

bool SpillBuffer::WriteToFile(const char* data, std::size_t size) {
  if (!file_.is_open()) {
    error_ = OpenUnnamedFile(Directory(), "prg2zarvo-spill", &file_);
    if (error_) return false;
  }
  if (!file_.Write(data, size)) {
    error_ = FailureOf(file_);
    return false;
  }
  // Counted only after a complete write, so readers, which stop at spilled_, do not see the bytes
  // of a write that failed.
  spilled_ += size;
  return true;
}

bool SpillBuffer::Spill() {
  if (memory_.empty()) return true;
  if (!WriteToFile(memory_.data(), memory_.size())) return false;
  memory_.clear();
  return true;
}

bool SpillBuffer::Write(const char* data, std::size_t size) {
  if (error_) return false;
  // memory_ never holds more than memory_limit_, so the subtraction cannot wrap. With a limit of
  // 10 and 8 bytes held, 2 more fit; 5 more send the 8 to the file and then wait in memory.
  if (size <= memory_limit_ - memory_.size()) {
    // Grows as a string does, but never past the limit: a result waiting to
    // be printed holds no more than its bytes need.
    const std::size_t needed = memory_.size() + size;
    if (needed > memory_.capacity()) {
      memory_.reserve(std::min(memory_limit_, std::max(needed, 2 * memory_.capacity())));
    }
    memory_.append(data, size);
    return true;
  }
  // The held bytes must reach the file before the new ones are stored anywhere, or the log would
  // lose its order.
  if (!Spill()) return false;
  // A piece as large as the whole limit goes straight to the file, leaving memory empty.
  if (size >= memory_limit_) return WriteToFile(data, size);
  memory_.append(data, size);
  return true;
}

SystemError SpillBuffer::CopyTo(ByteSink& sink, bool* sink_failed) const {
  if (sink_failed != nullptr) *sink_failed = false;
  auto refused = [&] {
    if (sink_failed != nullptr) *sink_failed = true;
    return FailureOf(sink);
  };
  std::unique_ptr<char[]> chunk;
  if (spilled_ > 0) chunk.reset(new char[kReadChunk]);
  std::uint64_t offset = 0;
  while (offset < spilled_) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk, spilled_ - offset));
    std::size_t n = 0;
    const SystemError error = file_.ReadAt(offset, chunk.get(), want, &n);
    if (error) return error;
    // The file holds every byte counted: ending early, it was cut short.
    if (n == 0) return SystemError(ErrorKind::kInputOutput);
    if (!sink.Write(chunk.get(), n)) return refused();
    offset += n;
  }
  if (!memory_.empty() && !sink.Write(memory_.data(), memory_.size())) return refused();
  return SystemError();
}

SpillBuffer::Reader::Reader(const SpillBuffer& buffer) : buffer_(buffer) {}

bool SpillBuffer::Reader::Fill() {
  // Refills only when the current window, pos_ to end_, is used up. The window moves from file
  // chunks to memory_ once, and when that is used up too, in_memory_ marks the end.
  if (pos_ < end_) return true;
  if (in_memory_ || error_) return false;
  if (file_pos_ < buffer_.spilled_) {
    if (!chunk_) chunk_.reset(new char[kReadChunk]);
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk, buffer_.spilled_ - file_pos_));
    std::size_t n = 0;
    error_ = buffer_.file_.ReadAt(file_pos_, chunk_.get(), want, &n);
    if (!error_ && n == 0) error_ = SystemError(ErrorKind::kInputOutput);
    if (error_) return false;
    file_pos_ += n;
    data_ = chunk_.get();
    pos_ = 0;
    end_ = n;
    return true;
  }
  in_memory_ = true;
  chunk_.reset();
  data_ = buffer_.memory_.data();
  pos_ = 0;
  end_ = buffer_.memory_.size();
  return pos_ < end_;
}

// Loops because a request may span several chunks or the step from file to memory. On false, the
// bytes copied so far stay in `out` and count as consumed.
bool SpillBuffer::Reader::Read(char* out, std::size_t size) {
  while (size > 0) {
    if (!Fill()) return false;
    const std::size_t n = std::min(size, end_ - pos_);
    std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    consumed_ += n;
    out += n;
    size -= n;
  }
  return true;
}

bool SpillBuffer::Reader::ReadByte(unsigned char* byte) {
  if (!Fill()) return false;
  *byte = static_cast<unsigned char>(data_[pos_++]);
  ++consumed_;
  return true;
}

bool SpillBuffer::Reader::ReadInto(std::size_t size, std::string& out) {
  while (size > 0) {
    if (!Fill()) return false;
    const std::size_t n = std::min(size, end_ - pos_);
    out.append(data_ + pos_, n);
    pos_ += n;
    consumed_ += n;
    size -= n;
  }
  return true;
}

}  // namespace prg2zarvo
