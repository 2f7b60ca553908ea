// The work a person has left in an output: its warning lines and
// placeholders, found by their text in the output as it stands, whether
// prg2zarvo wrote it or a person edited it since.
#ifndef PRG2ZARVO_BATCH_CORE_WORK_LEFT_H_
#define PRG2ZARVO_BATCH_CORE_WORK_LEFT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace prg2zarvo {

// Whether LINE (without its line end) is work left: behind its leading
// blanks and tabs it is a warning line ("*!!! ...") or a placeholder ("* ... ???").
bool IsWorkLeft(std::string_view line);

// Counts the lines of a text that IsWorkLeft, fed in pieces of any size.
// Lines end in a line feed, a carriage return ahead of it belonging to the
// line end; the last line needs none.
class WorkLeftCounter {
 public:
  // A UTF-8 byte-order mark at the very start of the text, added whole in
  // the first piece, belongs to no line.
  void Add(std::string_view bytes);
  // The count, once the last piece was added.
  long Finish();

 private:
  // Where the last byte added stands: at a line's start or in its leading
  // blanks, in a line that begins with "*" (of which `head_` keeps the first
  // bytes and `tail_` the last), or in any other line.
  enum class Within { kStart, kStar, kOther };
  void EndLine();

  Within within_ = Within::kStart;
  std::string head_;
  std::string tail_;
  std::size_t line_size_ = 0;
  long count_ = 0;
  bool started_ = false;
};

// The count of a whole text.
long CountWorkLeft(std::string_view text);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CORE_WORK_LEFT_H_
