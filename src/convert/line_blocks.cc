#include "convert/line_blocks.h"

namespace prg2zarvo {

namespace {

constexpr char kEndOfFileMark = 26;

// Where a block can be cut so that what follows starts a line exactly as
// the line reader would start it: behind a line end that ends a line
// whatever came before it in the line. In DOS mode that is a carriage return
// whose previous byte is not a line feed (a carriage return right behind a
// line feed of the line belongs to the line), taken with one line feed
// behind it; the carriage return must not be the block's last byte, or the
// line feed that may follow is not known yet. 0 when the block holds no such
// place after `scanned_from`.
std::size_t CutPlace(std::string_view block, std::size_t scanned_from, LineEnds line_ends) {
  if (line_ends == LineEnds::kLineFeed) {
    for (std::size_t i = block.size(); i > scanned_from; --i) {
      if (block[i - 1] == '\n') return i;
    }
    return 0;
  }
  for (std::size_t i = block.size() - 1; i > scanned_from; --i) {
    const std::size_t cr = i - 1;
    if (block[cr] == '\r' && (cr == 0 || block[cr - 1] != '\n')) {
      return block[cr + 1] == '\n' ? cr + 2 : cr + 1;
    }
  }
  return 0;
}

}  // namespace

const std::string& UnknownText() {
  static const std::string unknown(1, '\0');
  return unknown;
}

TableState UnknownState() {
  TableState state;
  state.procedure_statement = UnknownText();
  state.table_statement = UnknownText();
  state.table_keyword = UnknownText();
  return state;
}

void ByteBuffer::Grow(std::size_t size) {
  const std::size_t capacity = begin_ + size;
  PageMemory data = AllocatePageMemory(capacity);
  if (size_ > 0) std::memcpy(data.get() + begin_, data_.get() + begin_, size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

bool BlockReader::ReadBlock(ByteBuffer& bytes, SystemError* read_error) {
  // The block's bytes lie within their pages as they lie within the
  // source's, so that the reads copy page to page.
  bytes.Reserve(want_);
  bytes.ClearAt(static_cast<std::size_t>((reader_.position() - carry_.size()) % kPageBytes));
  bytes.Append(carry_.data(), carry_.size());
  carry_.clear();
  *read_error = SystemError();
  std::size_t scanned = 0;  // bytes searched for a cut place
  for (;;) {
    if (bytes.size() >= want_) {
      const std::size_t cut = CutPlace(bytes.view(), scanned, reader_.line_ends());
      if (cut != 0) {
        carry_.Append(bytes.data() + cut, bytes.size() - cut);
        bytes.Truncate(cut);
        return false;
      }
      scanned = bytes.size() > 2 ? bytes.size() - 2 : 0;
    }
    // Up to the block size; a longer line grows the block by a block size at
    // a time, so that little is read beyond its end.
    const std::size_t old_size = bytes.size();
    const std::size_t room = old_size < want_ ? want_ - old_size : want_;
    const std::size_t n = reader_.ReadRaw(bytes.Extend(room), room);
    bytes.Truncate(old_size + n);
    // The end-of-file mark ends the input: nothing behind it is converted.
    const void* mark = std::memchr(bytes.data() + old_size, kEndOfFileMark, n);
    if (mark != nullptr) {
      bytes.Truncate(static_cast<std::size_t>(static_cast<const char*>(mark) - bytes.data()) + 1);
      return true;
    }
    if (n == 0) {
      *read_error = reader_.error();
      return true;
    }
  }
}

}  // namespace prg2zarvo
