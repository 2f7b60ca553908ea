// Every scan of byte_scan.h and block_marks.h against its plain twin, on generated texts: every
// length up to a few words and vectors and around longer steps, each placed
// at every alignment and ending where its allocation ends, filled with bytes
// that the scans look for or nearly look for (one bit off, the high bit set,
// NUL), with hits at both edges and everywhere between.
#include "text/byte_scan.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/printable.h"
#include "text/block_marks.h"
#include "twins/byte_scan_twins.h"

namespace prg2zarvo {
namespace {

// Where a scan may start in a text of `size` bytes: at both ends, either
// side of the first word boundary and half way. With the text placed at
// every alignment, these start the scan at every alignment too.
std::vector<std::size_t> Places(std::size_t size) {
  std::vector<std::size_t> places;
  for (std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{9}, size / 2,
                         size - (size > 0), size}) {
    if (at <= size) places.push_back(at);
  }
  return places;
}

const WantedCharacter kWanted[] = {{'(', 0},  {'v', 0x20}, {'p', 0x20},
                                   {'\0', 0}, {'\xa0', 0}, {'\xe1', 0x20}};
// The marks of a block: folded letters, exact bytes, the line end bytes.
constexpr std::array<WantedCharacter, 7> kMarked = {
    {{'(', 0}, {'v', 0x20}, {'p', 0x20}, {'\0', 0}, {'\xe1', 0x20}, {'\r', 0}, {' ', 0}}};
const char kFourSets[][4] = {
    {'\r', '\n', '\0', '\x1a'}, {'(', 'v', '\x80', '\xff'}, {' ', ' ', ' ', ' '}};
const char* const kKeys[] = {"A", "AB", "B(", "(", "\xc1", "a", " A", "EOF()", "PICTURE", ""};

// Each check returns an empty text when the fast scan gives what its twin
// gives on `text`, and else what differed.
struct Twin {
  const char* name;
  std::string (*differs)(std::string_view text);
};

std::string Differs(const char* what, std::size_t a, std::size_t b, std::size_t fast,
                    std::size_t plain) {
  char text[120];
  std::snprintf(text, sizeof text, "%s (%zu, %zu): fast %zu, plain %zu", what, a, b, fast, plain);
  return text;
}

const Twin kTwins[] = {
    {"HeldCharacters",
     [](std::string_view text) -> std::string {
       for (std::size_t a = 0; a < std::size(kWanted); ++a) {
         const std::size_t b = (a + 1) % std::size(kWanted);
         const unsigned fast = HeldCharacters(text, kWanted[a], kWanted[b]);
         const unsigned plain = HeldCharactersPlainly(text, kWanted[a], kWanted[b]);
         if (fast != plain) return Differs("wanted", a, b, fast, plain);
       }
       return {};
     }},
    {"FindCharacter",
     [](std::string_view text) -> std::string {
       for (std::size_t w = 0; w < std::size(kWanted); ++w) {
         for (std::size_t from : Places(text.size())) {
           const std::size_t fast = FindCharacter(text, from, kWanted[w]);
           const std::size_t plain = FindCharacterPlainly(text, from, kWanted[w]);
           if (fast != plain) return Differs("wanted, from", w, from, fast, plain);
         }
       }
       return {};
     }},
    {"ForEachMatch",
     [](std::string_view text) -> std::string {
       for (std::size_t w = 0; w < std::size(kWanted); ++w) {
         std::vector<std::size_t> fast, plain;
         ForEachMatch(text, kWanted[w], [&](std::size_t i) { fast.push_back(i); });
         ForEachMatchPlainly(text, kWanted[w], [&](std::size_t i) { plain.push_back(i); });
         if (fast != plain) {
           return Differs("wanted, matches", w, 0, fast.size(), plain.size());
         }
       }
       return {};
     }},
    {"FindAnyOfFour",
     [](std::string_view text) -> std::string {
       const char* const data = text.data();
       for (std::size_t s = 0; s < std::size(kFourSets); ++s) {
         const char* four = kFourSets[s];
         for (std::size_t begin : Places(text.size())) {
           const char* const end = data + text.size();
           const char* fast = FindAnyOfFour(data + begin, end, four[0], four[1], four[2], four[3]);
           const char* plain =
               FindAnyOfFourPlainly(data + begin, end, four[0], four[1], four[2], four[3]);
           if (fast != plain) {
             return Differs("set, begin", s, begin, static_cast<std::size_t>(fast - data),
                            static_cast<std::size_t>(plain - data));
           }
         }
       }
       return {};
     }},
    {"CountLeadingBlanks",
     [](std::string_view text) -> std::string {
       for (std::size_t from : Places(text.size())) {
         const std::size_t fast = CountLeadingBlanks(text.substr(from));
         const std::size_t plain = CountLeadingBlanksPlainly(text.substr(from));
         if (fast != plain) return Differs("from", from, 0, fast, plain);
       }
       return {};
     }},
    {"CountLeadingAscii",
     [](std::string_view text) -> std::string {
       for (std::size_t from : Places(text.size())) {
         const std::size_t fast = CountLeadingAscii(text.substr(from));
         const std::size_t plain = CountLeadingAsciiPlainly(text.substr(from));
         if (fast != plain) return Differs("from", from, 0, fast, plain);
       }
       return {};
     }},
    {"UpperWord",
     [](std::string_view text) -> std::string {
       for (std::size_t from : Places(text.size())) {
         const std::uint64_t fast = UpperWord(text.substr(from));
         const std::uint64_t plain = UpperWordPlainly(text.substr(from));
         if (fast != plain) return Differs("from", from, 0, fast, plain);
       }
       return {};
     }},
    {"MarkCharacters",
     [](std::string_view text) -> std::string {
       const std::size_t pieces = text.size() / kMarkedPieceBytes;
       std::vector<PieceMarks<kMarked.size()>> plain(pieces + 1), fast(pieces + 1);
       MarkCharactersPlainly<kMarked>(text.data(), pieces, plain.data());
       using Marker = void (*)(const char*, std::size_t, PieceMarks<kMarked.size()>*);
       std::vector<std::pair<const char*, Marker>> markers = {
           {"dispatched", MarkCharacters<kMarked>}};
#if defined(__SSE2__)
       markers.emplace_back("SSE2", byte_scan_internal::MarkCharactersSse2<kMarked>);
#endif
#if defined(PRG2ZARVO_HAVE_AVX2_SCAN)
       if (byte_scan_internal::ProcessorHasAvx2()) {
         markers.emplace_back("AVX2", byte_scan_internal::MarkCharactersAvx2<kMarked>);
       }
       if (byte_scan_internal::ProcessorHasAvx512()) {
         markers.emplace_back("AVX-512", byte_scan_internal::MarkCharactersAvx512<kMarked>);
       }
#endif
       for (const auto& [name, mark] : markers) {
         mark(text.data(), pieces, fast.data());
         for (std::size_t j = 0; j < pieces; ++j) {
           for (std::size_t k = 0; k < kMarked.size(); ++k) {
             if (fast[j][k] != plain[j][k]) {
               return std::string(name) + ": " +
                      Differs("piece, wanted", j, k, fast[j][k], plain[j][k]);
             }
           }
         }
       }
       return {};
     }},
    {"MarkPairs",
     [](std::string_view text) -> std::string {
       if (!PairMarksAvailable() || text.size() <= kMarkedPieceBytes) return {};
       // Pairs of letters in either case, exact pairs, and a first byte
       // followed by anything, among the bytes the texts are made of.
       PairTables tables;
       tables.Add('v', 'p', /*fold=*/true);
       tables.Add('(', '\r', /*fold=*/false);
       tables.Add('a', 'a', /*fold=*/true);
       tables.Add('\xe1', ' ', /*fold=*/false);
       tables.AddFirst('\x1a');
       const std::size_t pieces = (text.size() - 1) / kMarkedPieceBytes;
       std::vector<std::uint64_t> plain(pieces), fast(pieces);
       MarkPairsPlainly(text.data(), pieces, tables, plain.data());
       using Marker = void (*)(const char*, std::size_t, const PairTables&, std::uint64_t*);
       std::vector<std::pair<const char*, Marker>> markers = {{"dispatched", MarkPairs}};
#if defined(PRG2ZARVO_HAVE_AVX2_SCAN)
       markers.emplace_back("AVX2", byte_scan_internal::MarkPairsAvx2);
       if (byte_scan_internal::ProcessorHasAvx512()) {
         markers.emplace_back("AVX-512", byte_scan_internal::MarkPairsAvx512);
       }
#endif
       for (const auto& [name, mark] : markers) {
         mark(text.data(), pieces, tables, fast.data());
         for (std::size_t j = 0; j < pieces; ++j) {
           if (fast[j] != plain[j]) {
             return std::string(name) + ": " + Differs("piece", j, 0, fast[j], plain[j]);
           }
         }
       }
       return {};
     }},
    {"FindUpper",
     [](std::string_view text) -> std::string {
       for (std::size_t k = 0; k < std::size(kKeys); ++k) {
         const std::size_t fast = FindUpper(text, kKeys[k]);
         const std::size_t plain = FindUpperPlainly(text, kKeys[k]);
         if (fast != plain) return Differs("key", k, 0, fast, plain);
       }
       return {};
     }},
};

using test_support::Printable;

// The texts: runs of one filler byte with one hit at every place (or none),
// every hit at the two places at each edge and one in turn between them,
// then random mixes of every byte that matters to some scan.
std::vector<std::string> GeneratedTexts() {
  const char fillers[] = {'x', ' ', 'A', '\0', '\x80'};
  // The letters' edges ('`', 'a', 'z', '{') matter to the upper-casing scans.
  const char hits[] = {'(',  'V',    'a',    'z',    '`',    '{',   ' ',
                       '\r', '\x1a', '\xa0', '\xc1', '\xff', '\x01'};
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 40; ++n) lengths.push_back(n);
  for (std::size_t n : {47, 48, 49, 63, 64, 65, 127, 128, 129, 192}) lengths.push_back(n);
  std::vector<std::string> texts;
  for (char filler : fillers) {
    for (std::size_t length : lengths) {
      texts.emplace_back(length, filler);
      for (std::size_t at = 0; at < length; ++at) {
        const bool edge = at < 2 || at + 2 >= length;
        for (std::size_t h = edge ? 0 : at % sizeof hits; h < sizeof hits; ++h) {
          std::string text(length, filler);
          text[at] = hits[h];
          texts.push_back(text);
          if (!edge) break;
        }
      }
    }
  }
  const char mix[] = {'(',  ')',    'v',    'V',    'w',    'p',    'P',    'q',  'a',
                      'A',  'b',    'B',    'z',    '{',    ' ',    '!',    '\r', '\n',
                      '\0', '\x1a', '\x80', '\xa0', '\xe1', '\xc1', '\xff', 'x'};
  std::mt19937 random(2024);
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 100, 'x');
    for (char& c : text) {
      if (random() % 4 == 0) c = mix[random() % sizeof mix];
    }
    texts.push_back(text);
  }
  return texts;
}

TEST(ByteScan, EveryFastScanGivesWhatItsPlainTwinGives) {
  const std::vector<std::string> texts = GeneratedTexts();
  for (const std::string& text : texts) {
    for (std::size_t offset = 0; offset < 16; ++offset) {
      // The text ends where its allocation ends, so that a scan reading
      // past it is caught by the address sanitizer.
      std::unique_ptr<char[]> copy(new char[offset + text.size()]);
      std::memset(copy.get(), '(', offset);
      if (!text.empty()) std::memcpy(copy.get() + offset, text.data(), text.size());
      const std::string_view placed(copy.get() + offset, text.size());
      for (const Twin& twin : kTwins) {
        const std::string difference = twin.differs(placed);
        ASSERT_EQ(difference, "") << twin.name << " on \"" << Printable(text) << "\" at offset "
                                  << offset;
      }
    }
  }
}

// The add-with-carry of the line scan against its plain twin, at the edges
// where a carry comes in, goes out, or both.
TEST(ByteScan, AddWithCarryGivesWhatItsPlainTwinGives) {
  const std::uint64_t kAll = ~std::uint64_t{0};
  const std::uint64_t values[] = {0,
                                  1,
                                  2,
                                  kAll,
                                  kAll - 1,
                                  kAll >> 1,
                                  std::uint64_t{1} << 63,
                                  0x5555555555555555ull,
                                  0xaaaaaaaaaaaaaaaaull};
  for (std::uint64_t a : values) {
    for (std::uint64_t b : values) {
      for (std::uint64_t carry_in : {std::uint64_t{0}, std::uint64_t{1}}) {
        std::uint64_t carry = carry_in;
        std::uint64_t plain_carry = carry_in;
        const std::uint64_t sum = AddWithCarry(a, b, carry);
        ASSERT_EQ(sum, AddWithCarryPlainly(a, b, plain_carry))
            << a << " + " << b << " + " << carry_in;
        ASSERT_EQ(carry, plain_carry) << a << " + " << b << " + " << carry_in;
      }
    }
  }
}

// The bit count the line scan counts lines with where the processor has no
// instruction for it, against a count bit by bit.
TEST(ByteScan, CountBitsCountsEveryBit) {
  std::mt19937_64 random(68);
  std::vector<std::uint64_t> values = {0,
                                       1,
                                       ~std::uint64_t{0},
                                       std::uint64_t{1} << 63,
                                       0x8000000000000001ull,
                                       0x0f0f0f0f0f0f0f0full};
  for (int i = 0; i < 200; ++i) values.push_back(random() & random());
  for (std::uint64_t bits : values) {
    int expected = 0;
    for (int i = 0; i < 64; ++i) expected += static_cast<int>(bits >> i & 1);
    ASSERT_EQ(CountBits(bits), expected) << bits;
  }
}

}  // namespace
}  // namespace prg2zarvo
