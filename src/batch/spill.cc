/*
 * A byte buffer that holds its content in memory up to a limit and moves it to an unnamed
 * temporary file beyond that. The file always holds the earlier bytes and memory_ the later ones,
 * so CopyTo and Reader go through the file first. Both read with pread, which leaves the
 * descriptor's offset at the end for further writes. The first write error sticks in error_ and
 * makes later writes fail until Clear.
 */
#include "batch/spill.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace prg2zarvo {

namespace {

constexpr std::size_t kReadChunk = 64 << 10;

// A read-write file with no name in `directory`, or -1 with errno set.
int OpenUnnamedFile(const std::string& directory) {
#ifdef O_TMPFILE
  const int fd = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // Not every file system has unnamed files: make one and unlink it.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
#endif
  // mkostemp replaces the X's in place, so afterwards the string holds the real name for unlink.
  std::string pattern = directory + "/prg2zarvo-spill-XXXXXX";
  const int named = mkostemp(pattern.data(), O_CLOEXEC);
  if (named < 0) return -1;
  // The open descriptor keeps the file alive; once it closes, even by a crash, the space is freed.
  unlink(pattern.c_str());
  return named;
}

}  // namespace

SpillBuffer::SpillBuffer(std::size_t memory_limit)
    : memory_limit_(std::max<std::size_t>(memory_limit, 1)) {}

SpillBuffer::~SpillBuffer() { Clear(); }

SpillBuffer::SpillBuffer(SpillBuffer&& other) noexcept
    : memory_limit_(other.memory_limit_),
      memory_(std::move(other.memory_)),
      fd_(other.fd_),
      spilled_(other.spilled_),
      error_(other.error_) {
  // A moved-from string has no specified content, and a descriptor left in `other` would be closed
  // by its destructor while in use here.
  other.memory_.clear();
  other.fd_ = -1;
  other.spilled_ = 0;
  other.error_ = 0;
}

SpillBuffer& SpillBuffer::operator=(SpillBuffer&& other) noexcept {
  if (this != &other) {
    // Closes the file this buffer held, which would leak once fd_ is overwritten.
    Clear();
    memory_limit_ = other.memory_limit_;
    memory_ = std::move(other.memory_);
    fd_ = other.fd_;
    spilled_ = other.spilled_;
    error_ = other.error_;
    other.memory_.clear();
    other.fd_ = -1;
    other.spilled_ = 0;
    other.error_ = 0;
  }
  return *this;
}

std::string SpillBuffer::Directory() {
  const char* directory = std::getenv("TMPDIR");
  return directory != nullptr && *directory != '\0' ? directory : "/tmp";
}

void SpillBuffer::Clear() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  spilled_ = 0;
  memory_.clear();
  error_ = 0;
}

// Opens the file on first use. write may take fewer bytes than asked, so spilled_ grows by what
// each call really wrote.
bool SpillBuffer::WriteToFile(const char* data, std::size_t size) {
  if (fd_ < 0) {
    fd_ = OpenUnnamedFile(Directory());
    if (fd_ < 0) {
      error_ = errno;
      return false;
    }
  }
  while (size > 0) {
    const ssize_t n = write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    spilled_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool SpillBuffer::Spill() {
  if (memory_.empty()) return true;
  if (!WriteToFile(memory_.data(), memory_.size())) return false;
  memory_.clear();
  return true;
}

// With a limit of 100 and 80 bytes held, 20 more stay in memory; 30 more send the 80 to the file
// and are then held; 150 more follow the 80 straight into the file.
bool SpillBuffer::Write(const char* data, std::size_t size) {
  if (error_ != 0) return false;
  // memory_ never exceeds the limit, so the subtraction cannot wrap, and a huge `size` cannot
  // overflow a sum.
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
  if (!Spill()) return false;
  if (size >= memory_limit_) return WriteToFile(data, size);
  memory_.append(data, size);
  return true;
}

// Returns 0, an errno value or kSinkFailed. The buffer is unchanged, so it can be copied again.
int SpillBuffer::CopyTo(ByteSink& sink) const {
  std::unique_ptr<char[]> chunk;
  if (spilled_ > 0) chunk.reset(new char[kReadChunk]);
  std::uint64_t offset = 0;
  while (offset < spilled_) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk, spilled_ - offset));
    const ssize_t n = pread(fd_, chunk.get(), want, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes before spilled_ is reached means the file is shorter than what was written,
    // reported as EIO.
    if (n <= 0) return n < 0 ? errno : EIO;
    if (!sink.Write(chunk.get(), static_cast<std::size_t>(n))) return kSinkFailed;
    offset += static_cast<std::uint64_t>(n);
  }
  if (!memory_.empty() && !sink.Write(memory_.data(), memory_.size())) return kSinkFailed;
  return 0;
}

SpillBuffer::Reader::Reader(const SpillBuffer& buffer) : buffer_(buffer) {}

// Makes at least one byte available at pos_: what is left of the chunk, then the next chunk of the
// file, then memory_. False means the end or an error, which error_ tells apart.
bool SpillBuffer::Reader::Fill() {
  if (pos_ < end_) return true;
  if (in_memory_ || error_ != 0) return false;
  if (file_pos_ < buffer_.spilled_) {
    if (!chunk_) chunk_.reset(new char[kReadChunk]);
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk, buffer_.spilled_ - file_pos_));
    ssize_t n;
    do {
      n = pread(buffer_.fd_, chunk_.get(), want, static_cast<off_t>(file_pos_));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      return false;
    }
    file_pos_ += static_cast<std::uint64_t>(n);
    data_ = chunk_.get();
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
    return true;
  }
  in_memory_ = true;
  chunk_.reset();
  // Points straight into the buffer's memory, so the buffer must not be written, cleared or moved
  // while it is read.
  data_ = buffer_.memory_.data();
  pos_ = 0;
  end_ = buffer_.memory_.size();
  return pos_ < end_;
}

// On false, `out` may already hold some of the bytes, and they count as consumed.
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

// Appends to `out` without clearing it, and like Read may leave a partial result on false.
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
