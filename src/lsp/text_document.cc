/*
 * Holds a document's text as UTF-8 bytes with an index of line starts, and converts between
 * protocol positions and byte offsets. Each edit turns its positions into offsets, splices the
 * bytes and rebuilds the index, which must match the text for the next lookup.
 */
#include "lsp/text_document.h"

#include <algorithm>

#include "batch/core/code_page.h"

namespace prg2zarvo {

namespace {

// The length in bytes of the UTF-8 character that begins at `line[i]`, or 1
// when none begins there.
std::size_t CharacterLength(std::string_view line, std::size_t i) {
  return std::max<std::size_t>(Utf8CharacterAt(line.substr(i)), 1);
}

long UnitsOf(std::size_t length, PositionEncoding encoding) {
  if (encoding == PositionEncoding::kUtf8) return static_cast<long>(length);
  // A character of four UTF-8 bytes lies above U+FFFF and takes two UTF-16 units.
  return length == 4 ? 2 : 1;
}

}  // namespace

std::size_t ByteOffsetOf(std::string_view line, long character, PositionEncoding encoding) {
  std::size_t i = 0;
  long units = 0;
  // In UTF-16, character 2 of an "a" followed by a four-byte character falls inside the latter:
  // units go 1, 3 and the offset returned is 5.
  while (i < line.size() && units < character) {
    const std::size_t length = CharacterLength(line, i);
    units += UnitsOf(length, encoding);
    i += length;
  }
  return i;
}

long CharacterOf(std::string_view line, std::size_t offset, PositionEncoding encoding) {
  std::size_t i = 0;
  long units = 0;
  while (i < line.size() && i < offset) {
    const std::size_t length = CharacterLength(line, i);
    units += UnitsOf(length, encoding);
    i += length;
  }
  return units;
}

void TextDocument::IndexLines() {
  starts_.assign(1, 0);
  for (std::size_t i = 0; i < text_.size(); ++i) {
    if (text_[i] == '\n') starts_.push_back(i + 1);
  }
}

std::string_view TextDocument::Line(long line) const {
  if (line < 0 || line >= line_count()) return {};
  const std::size_t start = starts_[static_cast<std::size_t>(line)];
  std::size_t end =
      line + 1 < line_count() ? starts_[static_cast<std::size_t>(line) + 1] - 1 : text_.size();
  // A "\r" is dropped just before a "\n"; one that ends the whole text stays part of its line.
  if (end > start && text_[end - 1] == '\r' && end < text_.size()) --end;
  return std::string_view(text_).substr(start, end - start);
}

std::size_t TextDocument::OffsetOf(Position position, PositionEncoding encoding) const {
  if (position.line < 0) return 0;
  if (position.line >= line_count()) return text_.size();
  const std::size_t start = starts_[static_cast<std::size_t>(position.line)];
  return start + ByteOffsetOf(Line(position.line), position.character, encoding);
}

void TextDocument::Replace(Position start, Position end, std::string_view text,
                           PositionEncoding encoding) {
  std::size_t from = OffsetOf(start, encoding);
  std::size_t to = OffsetOf(end, encoding);
  // Positions given in reverse order would make the length below wrap around.
  if (to < from) std::swap(from, to);
  text_.replace(from, to - from, text);
  IndexLines();
}

}  // namespace prg2zarvo
