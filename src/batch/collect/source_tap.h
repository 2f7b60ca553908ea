// The bytes of each source line exactly as the source holds them, for a
// diff that must give back the very bytes of the file.
#ifndef PRG2ZARVO_BATCH_COLLECT_SOURCE_TAP_H_
#define PRG2ZARVO_BATCH_COLLECT_SOURCE_TAP_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "convert/line_reader.h"
#include "platform/byte_stream.h"

namespace prg2zarvo {

// A ByteSource between a source and the LineReader that cuts it into lines:
// it passes every byte on and keeps those of the lines not yet taken, so
// that each line can be had with the NULs the reader dropped and its line
// end. Memory: the reader's read-ahead and the line being taken.
class SourceTap : public ByteSource {
 public:
  // `line_ends` must be the reader's.
  SourceTap(ByteSource& source, LineEnds line_ends) : source_(source), line_ends_(line_ends) {}

  long Read(char* buffer, std::size_t size) override;
  SystemError error() const override { return source_.error(); }

  // The bytes of the next line, whose text the reader gave as `text`: that
  // text with the NULs the reader dropped, and behind it its line end (a
  // carriage return and the line feed right behind it, or a line feed),
  // unless an end-of-file mark or the end ended the line. A line feed that
  // the reader read only after it gave the line it ends leads the next
  // line's bytes instead, and `*late_line_feed` tells. Call once for each
  // line, in order, after the reader gave it; the view is valid until the
  // next call.
  std::string_view TakeLine(std::string_view text, bool* late_line_feed);

  // The bytes behind the last line taken up to the physical end (an
  // end-of-file mark and all that follows it), a piece at a time, reading
  // the source on where the reader stopped; an empty view at the end or on
  // a failed read (see failed()). The first piece may start with a late
  // line feed, as with TakeLine. The view is valid until the next call.
  std::string_view TakeRest(bool* late_line_feed);

  // True when a read made by TakeRest failed (see error()).
  bool failed() const { return failed_; }

 private:
  // Drops the bytes taken before, so that only those not yet taken are kept.
  void DropTaken();
  // True when the next byte is the line feed of the line taken last, read
  // only after that line was given; either way, that line is done with.
  bool NextIsLateLineFeed();

  ByteSource& source_;
  LineEnds line_ends_;
  std::string kept_;       // bytes read and not yet dropped
  std::size_t taken_ = 0;  // of kept_, those already handed out
  // The last line ended in a carriage return that was the last byte read:
  // a line feed read next belongs to it.
  bool after_carriage_return_ = false;
  std::string rest_;
  bool failed_ = false;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_COLLECT_SOURCE_TAP_H_
