// Bytes a job produces for the printer (diagnostics, diff text, page rows)
// kept in memory up to a limit and beyond it in an unnamed temporary file, so
// that a job's memory does not grow with the size of its file.
#ifndef PRG2ZARVO_BATCH_CORE_SPILL_H_
#define PRG2ZARVO_BATCH_CORE_SPILL_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_stream.h"
#include "platform/file.h"

namespace prg2zarvo {

// The in-memory part of a spill buffer unless told otherwise.
inline constexpr std::size_t kDefaultSpillMemory = 64 << 10;

// An append-only byte log. The bytes collect in memory; when `memory_limit`
// of them are held, they go to a temporary file that has no name (created in
// TMPDIR, else /tmp, on first need and gone when the buffer is), and collect
// again. Read back in order with a Reader. Moves, does not copy.
class SpillBuffer : public ByteSink {
 public:
  explicit SpillBuffer(std::size_t memory_limit = kDefaultSpillMemory);
  ~SpillBuffer() override;
  SpillBuffer(SpillBuffer&& other) noexcept;
  SpillBuffer& operator=(SpillBuffer&& other) noexcept;
  SpillBuffer(const SpillBuffer&) = delete;
  SpillBuffer& operator=(const SpillBuffer&) = delete;

  // Appends; false once the temporary file could not be made or written
  // (see error()): from then on bytes are dropped.
  bool Write(const char* data, std::size_t size) override;
  bool Append(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
  // The first failure; none while every byte was kept.
  SystemError error() const override { return error_; }

  std::uint64_t size() const { return spilled_ + memory_.size(); }
  bool empty() const { return size() == 0; }
  // True once some bytes went to the temporary file.
  bool spilled() const { return file_.is_open(); }
  // Where the temporary file is made, as named in an error line.
  static std::string Directory();

  // Drops every byte and the temporary file; the room in memory is kept for
  // the bytes to come.
  void Clear();

  // Hands every byte appended to `sink`, in order. Returns the failure of a
  // read of the temporary file or that of `sink` (FailureOf), and then sets
  // `*sink_failed` (when given) to tell which.
  SystemError CopyTo(ByteSink& sink, bool* sink_failed = nullptr) const;

  // Reads the bytes back in order; the buffer must not change meanwhile.
  class Reader {
   public:
    explicit Reader(const SpillBuffer& buffer);
    // Copies the next `size` bytes to `out`; false when fewer are left or a
    // read failed (see error()).
    bool Read(char* out, std::size_t size);
    bool ReadByte(unsigned char* byte);
    // Appends the next `size` bytes to `out`.
    bool ReadInto(std::size_t size, std::string& out);
    bool AtEnd() const { return consumed_ == buffer_.size(); }
    SystemError error() const { return error_; }

   private:
    // Makes at least one unread byte available; false at the end.
    bool Fill();

    const SpillBuffer& buffer_;
    std::unique_ptr<char[]> chunk_;
    const char* data_ = nullptr;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::uint64_t file_pos_ = 0;
    bool in_memory_ = false;  // data_ views the in-memory part
    std::uint64_t consumed_ = 0;
    SystemError error_;
  };

 private:
  // Moves the in-memory bytes to the temporary file.
  bool Spill();
  bool WriteToFile(const char* data, std::size_t size);

  std::size_t memory_limit_;
  std::string memory_;
  File file_;
  std::uint64_t spilled_ = 0;
  SystemError error_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CORE_SPILL_H_
