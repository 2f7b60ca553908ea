// The text primitives against plain byte-by-byte readings of their
// contracts, and the byte scans that look at many characters at a time
// against their plain twins; the marks of a block of pieces, the rewriting
// keys' places made from them and the statement table's quick ruling out
// of a statement against plain tests, on the whole input. The first byte
// of the input gives the length of a key (0 to 7), the next bytes the key,
// the rest is the text, tried at sixteen alignments.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rewrite/key_places.h"
#include "statements/abbreviations.h"
#include "statements/statement_table.h"
#include "text/block_marks.h"
#include "text/byte_scan.h"
#include "text/text.h"
#include "twins/byte_scan_twins.h"
#include "twins/statement_twins.h"

namespace prg2zarvo {
namespace {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "scan_fuzzer: %s\n", what);
  std::abort();
}

std::size_t PlainFind(std::string_view subject, std::string_view key) {
  if (subject.empty()) return 0;
  const std::size_t at = subject.find(key);
  return at == std::string_view::npos ? 0 : at + 1;
}

std::string PlainUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

void CheckText(std::string_view text, std::string_view key) {
  const std::string upper = PlainUpper(text);
  Check(Upper(text) == upper, "Upper");
  Check(Find(text, key) == PlainFind(text, key), "Find");
  const std::size_t at = PlainFind(upper, key);
  Check(FindUpper(text, key) == at, "FindUpper");
  Check(FindUpperPlainly(text, key) == at, "FindUpperPlainly");
  Check(UpperWord(text) == UpperWordPlainly(text), "UpperWord");

  if (at > 0) {
    Check(Before(text, key) == text.substr(0, at - 1), "Before");
    Check(After(text, key) == text.substr(at - 1 + key.size()), "After");
  } else {
    Check(Before(text, key) == text, "Before without the key");
    Check(After(text, key).empty(), "After without the key");
  }

  std::size_t blanks = 0;
  while (blanks < text.size() && text[blanks] == ' ') ++blanks;
  Check(CountLeadingBlanks(text) == blanks, "CountLeadingBlanks");
  Check(CountLeadingBlanksPlainly(text) == blanks, "CountLeadingBlanksPlainly");
  std::size_t ascii = 0;
  while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
  Check(CountLeadingAscii(text) == ascii, "CountLeadingAscii");
  Check(CountLeadingAsciiPlainly(text) == ascii, "CountLeadingAsciiPlainly");
  Check(TrimLeft(text) == text.substr(blanks), "TrimLeft");
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  Check(TrimRight(text) == text.substr(0, end), "TrimRight");

  if (!key.empty()) {
    const char c = key[0];
    std::string deleted;
    std::string replaced;
    const std::string_view replacement = key.substr(1);
    std::size_t count = 0;
    for (char t : text) {
      if (t == c) {
        ++count;
        replaced += replacement;
      } else {
        deleted += t;
        replaced += t;
      }
    }
    if (count == text.size()) {
      replaced = CountDigits(count);
      if (c != '9') replaced += replacement;
    }
    Check(DeleteEvery(text, c) == deleted, "DeleteEvery");
    Check(ReplaceEach(text, c, replacement) == replaced, "ReplaceEach");
  }

  // The reader's scan for line ends and the rewriting stages' character tests.
  char four[4] = {'\r', '\n', '\0', '\x1a'};
  for (std::size_t i = 0; i < 4 && i < key.size(); ++i) four[i] = key[i];
  const char* begin = text.data();
  const char* stop = begin + text.size();
  Check(FindAnyOfFour(begin, stop, four[0], four[1], four[2], four[3]) ==
            FindAnyOfFourPlainly(begin, stop, four[0], four[1], four[2], four[3]),
        "FindAnyOfFour");
  const WantedCharacter a{four[0], static_cast<char>(four[2] & 0x20)};
  const WantedCharacter b{four[1], static_cast<char>(four[3] & 0x20)};
  Check(HeldCharacters(text, a, b) == HeldCharactersPlainly(text, a, b), "HeldCharacters");
  for (std::size_t from = 0; from <= text.size(); from += 1 + from / 4) {
    Check(FindCharacter(text, from, a) == FindCharacterPlainly(text, from, a), "FindCharacter");
  }
}

constexpr std::array<WantedCharacter, 6> kMarked = {
    {{'\r', 0}, {'\n', 0}, {'\0', 0}, {' ', 0}, {'(', 0}, {'p', 0x20}}};

// The marks of whole pieces of 64 bytes and the key places made from them,
// against the plain marks and the plain test of each byte; and what a
// statement ruled out by MayBeginWithKey must be.
void CheckBlocks(std::string_view text) {
  const std::size_t pieces = text.size() / kMarkedPieceBytes;
  std::vector<PieceMarks<kMarked.size()>> plain(pieces), fast(pieces);
  MarkCharactersPlainly<kMarked>(text.data(), pieces, plain.data());
  MarkCharacters<kMarked>(text.data(), pieces, fast.data());
  Check(plain == fast, "MarkCharacters");
#if defined(__SSE2__)
  byte_scan_internal::MarkCharactersSse2<kMarked>(text.data(), pieces, fast.data());
  Check(plain == fast, "MarkCharactersSse2");
#endif
#if defined(PRG2ZARVO_HAVE_AVX2_SCAN)
  if (byte_scan_internal::ProcessorHasAvx2()) {
    byte_scan_internal::MarkCharactersAvx2<kMarked>(text.data(), pieces, fast.data());
    Check(plain == fast, "MarkCharactersAvx2");
  }
#endif

  std::vector<PieceMarks<kRewriteKeyCharacterCount>> keys(pieces);
  MarkCharacters<kRewriteKeyCharacters>(text.data(), pieces, keys.data());
  const PieceMarks<kRewriteKeyCharacterCount> none{};
  for (std::size_t j = 0; j < pieces; ++j) {
    const std::uint64_t places = RewriteKeyPlaces(
        keys[j].data(), j > 0 ? keys[j - 1].data() : none.data(), text, j * kMarkedPieceBytes);
    for (std::size_t i = 0; i < kMarkedPieceBytes; ++i) {
      Check(((places >> i) & 1) == RewriteKeyEndsAtPlainly(text, j * kMarkedPieceBytes + i),
            "RewriteKeyPlaces");
    }
  }

  const std::string_view statement = text.substr(CountLeadingBlanks(text));
  if (!MayBeginWithKey(statement)) {
    Check(IsPassThrough(MatchStatementRow(statement)), "MayBeginWithKey rules out a keyed row");
    Check(!FindAbbreviationKeyByKey(statement).found(),
          "MayBeginWithKey rules out a shortened keyword");
  }
}

}  // namespace
}  // namespace prg2zarvo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  std::size_t key_size = data[0] % 8;
  if (key_size > size - 1) key_size = size - 1;
  const std::string_view key(bytes + 1, key_size);
  const std::string_view text(bytes + 1 + key_size, size - 1 - key_size);
  // Each text ends where its allocation ends, so that a scan reading past it
  // is caught; the one at offset 0 also begins where its allocation begins.
  for (std::size_t offset = 0; offset < 16; ++offset) {
    std::unique_ptr<char[]> copy(new char[offset + text.size()]);
    std::memset(copy.get(), 0, offset);
    if (!text.empty()) std::memcpy(copy.get() + offset, text.data(), text.size());
    prg2zarvo::CheckText(std::string_view(copy.get() + offset, text.size()), key);
  }
  prg2zarvo::CheckBlocks(std::string_view(bytes, size));
  return 0;
}
