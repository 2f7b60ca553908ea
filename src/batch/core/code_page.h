// The code pages program text is shown in: every program text shown to a
// person (diagnostics, reports, review pages) is decoded from its file's
// code page to UTF-8; the bytes read and written are never changed.
#ifndef PRG2ZARVO_BATCH_CORE_CODE_PAGE_H_
#define PRG2ZARVO_BATCH_CORE_CODE_PAGE_H_

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace prg2zarvo {

// A code page to decode program text from. Safe to use from several threads
// at once.
class CodePage {
 public:
  // The code page named `name` (any name the platform's converter knows:
  // cp437, cp850, cp866, cp1252, iso-8859-1, utf-8, ...); null when it is
  // unknown.
  static std::unique_ptr<CodePage> Open(const std::string& name);

  // The name as it was given.
  const std::string& name() const { return name_; }

  // Appends `text` decoded to UTF-8 to `out`. A byte that starts no
  // character is shown as \xNN (two upper-case hex digits), never dropped.
  void AppendUtf8(std::string_view text, std::string& out) const;
  std::string ToUtf8(std::string_view text) const;

 private:
  enum class Kind {
    kSingleByte,  // each byte one character, decoded from a table
    kUtf8,
    kMultiByte,  // anything else, through the platform's converter
  };

  CodePage(std::string name, Kind kind) : name_(std::move(name)), kind_(kind) {}
  void AppendMultiByte(std::string_view text, std::string& out) const;

  std::string name_;
  Kind kind_;
  // For kSingleByte: the UTF-8 of each byte, empty where it has none.
  std::array<std::string, 256> table_;
  // For kSingleByte: every byte below 128 is its own character.
  bool ascii_ = false;
};

// The code page of program text for which none was set, unless it is UTF-8
// (see HoldsUtf8): cp437, the PC's own.
const CodePage& DefaultCodePage();
// UTF-8, for program text found to be in it.
const CodePage& Utf8CodePage();

// Whether text, read a piece at a time, is valid UTF-8 that holds at least
// one character of two bytes or more: text that is in UTF-8, not in a PC
// code page.
class Utf8Detector {
 public:
  void Add(std::string_view piece);
  // Call after the last piece.
  bool HoldsUtf8() const;

 private:
  bool valid_ = true;
  bool multi_byte_ = false;
  // The start of a character that the last piece ended inside.
  std::string carried_;
};

// The length of the well-formed UTF-8 character at `text`'s start (no
// overlong form, no surrogate, nothing past U+10FFFF), with its code point
// in `*code` when given; 0 when none starts there (also when `text` ends
// inside it).
std::size_t Utf8CharacterAt(std::string_view text, std::uint32_t* code = nullptr);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

// A path as UTF-8: kept when it is valid UTF-8, else decoded from cp437.
std::string PathToUtf8(std::string_view path);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CORE_CODE_PAGE_H_
