// Whether a file is read as lines ended by a line feed alone: ahead of its
// end-of-file mark (character 26), if it has one, it holds a line feed and no
// carriage return. Any other file is read by the DOS line rules.
#ifndef PRG2ZARVO_BATCH_CORE_LINE_FEED_TEXT_H_
#define PRG2ZARVO_BATCH_CORE_LINE_FEED_TEXT_H_

#include <string_view>

namespace prg2zarvo {

// Looks at a file's bytes a piece at a time, in order.
class LineFeedTextScan {
 public:
  void Add(std::string_view piece);
  // Whether no later piece can change the answer (a carriage return or the
  // end-of-file mark was seen).
  bool decided() const { return decided_; }
  // The answer for the pieces added so far.
  bool line_feed_text() const { return line_feed_; }

 private:
  bool line_feed_ = false;
  bool decided_ = false;
};

// The same for a whole text at once.
bool IsLineFeedText(std::string_view text);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CORE_LINE_FEED_TEXT_H_
