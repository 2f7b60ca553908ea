// The text of a document as the editor holds it, its lines, and the
// positions of the protocol within them.
#ifndef PRG2ZARVO_LSP_TEXT_DOCUMENT_H_
#define PRG2ZARVO_LSP_TEXT_DOCUMENT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace prg2zarvo {

// What a position's character counts: bytes of UTF-8, or UTF-16 code units
// (the protocol's default).
enum class PositionEncoding { kUtf8, kUtf16 };

// A line and a character in it, both from 0, as the protocol counts them.
struct Position {
  long line = 0;
  long character = 0;
};

// The byte offset in `line` (UTF-8, without its line end) of `character`
// in `encoding`; past the line's end it is the line's end, and inside a
// character it is that character's end. A byte that starts no character of
// UTF-8 counts as one unit.
std::size_t ByteOffsetOf(std::string_view line, long character, PositionEncoding encoding);
// The character, in `encoding`, at byte offset `offset` of `line`.
long CharacterOf(std::string_view line, std::size_t offset, PositionEncoding encoding);

class TextDocument {
 public:
  TextDocument() = default;
  explicit TextDocument(std::string text) : text_(std::move(text)) { IndexLines(); }

  const std::string& text() const { return text_; }
  // Lines, each without its line end ("\n" or "\r\n"); a text ending in a
  // line end has an empty last line.
  long line_count() const { return static_cast<long>(starts_.size()); }
  std::string_view Line(long line) const;

  // The byte offset of `position`, clamped into the text.
  std::size_t OffsetOf(Position position, PositionEncoding encoding) const;
  // Replaces the bytes between two positions (an incremental change).
  void Replace(Position start, Position end, std::string_view text, PositionEncoding encoding);
  void Set(std::string text) {
    text_ = std::move(text);
    IndexLines();
  }

 private:
  void IndexLines();

  std::string text_;
  std::vector<std::size_t> starts_;  // where each line begins
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_LSP_TEXT_DOCUMENT_H_
