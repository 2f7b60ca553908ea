// A source cut into blocks of whole lines, for converting the blocks side by
// side on several threads, and what such a conversion must know about the
// texts carried from line to line.
#ifndef PRG2ZARVO_CONVERT_LINE_BLOCKS_H_
#define PRG2ZARVO_CONVERT_LINE_BLOCKS_H_

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/line_reader.h"
#include "statements/table_state.h"
#include "text/page_memory.h"

namespace prg2zarvo {

// Stands for a carried text that the lines converted so far did not set. No
// row can set it: a NUL never reaches a line from the reader, and every
// value a row remembers is at least three characters long or one blank.
const std::string& UnknownText();

// The carried texts all unknown: where a block's conversion starts.
TableState UnknownState();

// Bytes appended without being set first: std::string would write every
// byte twice when it grows, and keep the bytes set ahead of a read that
// returned fewer. The bytes may begin part way into a page (ClearAt).
class ByteBuffer {
 public:
  const char* data() const { return data_.get() + begin_; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return std::string_view(data(), size_); }
  void clear() { size_ = 0; }
  // Empties the buffer and lets its bytes begin `page_offset` (mod a page)
  // bytes into a page: bytes read from a file into the buffer are copied
  // page to page when the buffer holds them at the places they have within
  // the file's pages.
  void ClearAt(std::size_t page_offset) {
    size_ = 0;
    begin_ = page_offset % kPageBytes;
  }
  // Empties the buffer and leaves `room` bytes free ahead of where its
  // bytes begin (at most a page), for Prepend.
  void ClearBehind(std::size_t room) {
    size_ = 0;
    begin_ = std::min(room, kPageBytes);
  }
  // Adds `n` bytes ahead of the first, to be written by the caller; at most
  // the room left ahead of them (ClearBehind).
  char* Prepend(std::size_t n) {
    begin_ -= n;
    size_ += n;
    return data_.get() + begin_;
  }
  std::size_t room_ahead() const { return begin_; }
  // The first byte, for a caller that writes the bytes in place; and the
  // room behind the last, which the caller may write and then take with
  // Extend.
  char* bytes_to_write() { return data_.get() + begin_; }
  std::size_t room_behind() const { return capacity_ - begin_ - size_; }
  // Room for `size` bytes, wherever in a page they begin.
  void Reserve(std::size_t size) {
    if (kPageBytes + size > capacity_) Grow(kPageBytes + size);
  }
  // Drops the bytes from `size` on.
  void Truncate(std::size_t size) { size_ = size; }
  // Room for `n` more bytes at the end, to be written by the caller.
  char* Extend(std::size_t n) {
    if (begin_ + size_ + n > capacity_) Grow(std::max(size_ + n, 2 * capacity_));
    char* at = data_.get() + begin_ + size_;
    size_ += n;
    return at;
  }
  void Append(const char* bytes, std::size_t n) {
    if (n > 0) std::memcpy(Extend(n), bytes, n);
  }
  // Drops the first `n` bytes (at most size()), moving the rest to the front.
  void DropFront(std::size_t n) {
    if (n < size_) std::memmove(data_.get() + begin_, data() + n, size_ - n);
    size_ -= n;
  }

 private:
  // Room for `size` bytes from begin_.
  void Grow(std::size_t size);

  PageMemory data_;
  std::size_t begin_ = 0;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // of data_, from its start
};

// Reads a source in blocks of whole lines: each block begins where the line
// reader would begin a line and ends behind a line end that ends a line
// whatever came before it, so the line reader cuts each block alone into
// exactly the lines it would cut from the whole source.
class BlockReader {
 public:
  // Blocks of about `block_bytes` bytes (at least 1); a longer line makes a
  // longer block.
  BlockReader(LineReader& reader, std::size_t block_bytes)
      : reader_(reader), want_(std::max<std::size_t>(block_bytes, 1)) {}

  // Fills `bytes` with the next block. Returns true when the source ends
  // with it (at its end, at a failed read or at the end-of-file mark, which
  // the block keeps as its last byte); `*read_error` is then the failed
  // read, if any.
  bool ReadBlock(ByteBuffer& bytes, SystemError* read_error);

  // A block this long holds a long line: converting it in order, straight
  // to the output, keeps its output from being held whole a second time.
  bool HoldsLongLine(const ByteBuffer& bytes) const { return bytes.size() > kLongBlocks * want_; }

 private:
  static constexpr std::size_t kLongBlocks = 16;

  LineReader& reader_;
  const std::size_t want_;
  ByteBuffer carry_;  // the bytes behind the last cut
};

// The batches of a conversion on several threads, kept in a ring of slots.
// Every conversion thread takes its turn at reading the next block into the
// next free slot and converts it; the thread that converts the batch next
// in order writes it, and the converted batches behind it, one thread at a
// time, and frees them. So a block is read, converted and mostly written by
// one thread, with its bytes in that core's cache, and a thread waits only
// when another is reading or every slot is taken. `Batch` holds at least
// `ByteBuffer bytes`, `SystemError read_error` and `bool in_order` (the
// block holds a long line).
template <typename Batch>
class BatchRing {
 public:
  explicit BatchRing(std::size_t slots) : slots_(std::max<std::size_t>(slots, 1)) {}

  // The slots, for the caller to set up before any thread uses the ring.
  std::size_t slot_count() const { return slots_.size(); }
  Batch& slot(std::size_t index) { return slots_[index]; }

  // Reads the next block into the next slot once it is free, and hands it
  // to the calling thread to convert; null when the source ended before it
  // or the ring stopped. The block is read into `own`, the calling thread's
  // buffer, which the batch then holds in exchange for its own: a thread
  // that takes its buffer back once the batch is converted reads every
  // block into the same memory, which its core holds in its cache.
  Batch* Read(BlockReader& blocks, ByteBuffer& own) {
    std::lock_guard<std::mutex> reading(read_mutex_);
    Slot* slot;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!reading_done_ && At(filled_).state != SlotState::kFree) {
        ++waiting_for_slot_;
        slot_freed_.wait(lock, [&] { return stopped_ || At(filled_).state == SlotState::kFree; });
        --waiting_for_slot_;
      }
      if (reading_done_) return nullptr;
      slot = &At(filled_);
    }
    std::swap(own, slot->bytes);
    const bool end = blocks.ReadBlock(slot->bytes, &slot->read_error);
    slot->in_order = blocks.HoldsLongLine(slot->bytes);
    std::lock_guard<std::mutex> lock(mutex_);
    slot->state = SlotState::kConverting;
    ++filled_;
    if (end) reading_done_ = true;
    return slot;
  }

  // Hands on a batch that Read gave and that was converted. When no other
  // thread is writing, the calling thread writes it, if it is next in
  // order, and every converted batch behind it: `write(batch)` for each, in
  // the order they were read, on one thread at a time. A write that fails
  // stops the ring.
  template <typename Write>
  void Converted(Batch& batch, Write write) {
    std::unique_lock<std::mutex> lock(mutex_);
    static_cast<Slot&>(batch).state = SlotState::kConverted;
    if (writing_) return;
    writing_ = true;
    while (!stopped_ && written_ < filled_ && At(written_).state == SlotState::kConverted) {
      Slot& next = At(written_);
      lock.unlock();
      const bool written = write(static_cast<Batch&>(next));
      lock.lock();
      if (!written) break;
      next.state = SlotState::kFree;
      if (next.read_error) read_error_ = next.read_error;
      ++written_;
      if (waiting_for_slot_ > 0) slot_freed_.notify_one();
    }
    writing_ = false;
  }

  // Wakes every thread waiting: from now on nothing is read or written.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
      reading_done_ = true;
    }
    slot_freed_.notify_all();
  }

  // Whether the ring stopped; read once the threads are joined.
  bool stopped() const { return stopped_; }

  // The failed read behind a written batch, if any; read once the threads
  // are joined.
  SystemError read_error() const { return read_error_; }

 private:
  // Where a slot's batch stands: free for the next read, being converted by
  // the thread that read it, or converted and waiting to be written.
  enum class SlotState { kFree, kConverting, kConverted };
  struct Slot : Batch {
    SlotState state = SlotState::kFree;
  };

  Slot& At(long index) { return slots_[static_cast<std::size_t>(index) % slots_.size()]; }

  // Held by the thread that reads a block, from waiting for its slot to
  // handing it out.
  std::mutex read_mutex_;
  // Guards the slots' states and the counts below.
  std::mutex mutex_;
  std::condition_variable slot_freed_;
  int waiting_for_slot_ = 0;
  std::vector<Slot> slots_;
  long filled_ = 0;       // batches read
  long written_ = 0;      // batches written and freed
  bool writing_ = false;  // a thread is writing batches
  bool reading_done_ = false;
  bool stopped_ = false;
  SystemError read_error_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_CONVERT_LINE_BLOCKS_H_
