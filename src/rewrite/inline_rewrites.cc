#include "rewrite/inline_rewrites.h"

#include <cstring>
#include <string_view>

#include "text/byte_scan.h"
#include "text/text.h"

namespace prg2zarvo {
namespace {

// Index of the first `c` in `line` at or after `from`; std::string::npos when
// there is none.
std::size_t IndexOf(std::string_view line, char c, std::size_t from) {
  if (from >= line.size()) return std::string::npos;
  const std::size_t at = FindCharacter(line, from, {c, 0});
  return at == line.size() ? std::string::npos : at;
}

// True when the `name.size()` characters ending just ahead of `end` spell
// `name` in any case.
bool EndsWithName(std::string_view line, std::size_t end, std::string_view name) {
  if (end < name.size()) return false;
  const std::size_t start = end - name.size();
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (UpperChar(line[start + i]) != name[i]) return false;
  }
  return true;
}

// The keys, one bit each.
enum CallKey : unsigned {
  kBof = 1 << 0,
  kEof = 1 << 1,
  kIif = 1 << 2,
  kLastkey = 1 << 3,  // both "LASTKEY() = 27" and "LASTKEY()"
  kReplicate = 1 << 4,
  kSpace = 1 << 5,
  kStuff = 1 << 6,
  // Not a call key: ADDITIVE, which only a line holding a V may hold.
  kAdditive = 1 << 7,
};

// Every key of the call rewrites is a function name followed by "(". A line
// may hold one only where some "(" follows one of those names; this looks at
// the few characters ahead of each "(" instead of searching the line once per
// key, so an ordinary line pays for one scan. The result has the bit of each
// key whose name stands ahead of some "(": the keys the line may hold.
unsigned CallKeysHeld(std::string_view line) {
  unsigned keys = 0;
  ForEachMatch(line, {'(', 0}, [&](std::size_t paren) {
    if (paren == 0) return;
    switch (UpperChar(line[paren - 1])) {
      case 'F':
        if (EndsWithName(line, paren, "BOF")) keys |= kBof;
        if (EndsWithName(line, paren, "EOF")) keys |= kEof;
        if (EndsWithName(line, paren, "IIF")) keys |= kIif;
        if (EndsWithName(line, paren, "STUFF")) keys |= kStuff;
        break;
      case 'Y':
        if (EndsWithName(line, paren, "LASTKEY")) keys |= kLastkey;
        break;
      case 'E':
        if (EndsWithName(line, paren, "REPLICATE")) keys |= kReplicate;
        if (EndsWithName(line, paren, "SPACE")) keys |= kSpace;
        break;
      default:
        break;
    }
  });
  return keys;
}

// Replaces the first occurrence of `key` (in any case) by `replacement`.
// Returns whether the line changed.
bool ReplaceFirstInPlace(std::string& line, std::string_view key, std::string_view replacement) {
  const std::size_t p = FindUpper(line, key);
  if (p == 0) return false;
  line.replace(p - 1, key.size(), replacement.data(), replacement.size());
  return true;
}

// REPLICATE(a, n) becomes a * n. The first comma behind the key ends the
// first argument and the first ")" behind that comma ends the count, by
// position alone; blanks, then commas, then blanks again leading the count
// are dropped. Without a comma the whole rest of the line is the first
// argument and the count is empty.
bool RewriteReplicate(std::string& line) {
  constexpr std::string_view kKey = "REPLICATE(";
  const std::size_t p = FindUpper(line, kKey);
  if (p == 0) return false;
  const std::size_t key_at = p - 1;
  const std::size_t rest_at = key_at + kKey.size();
  const std::size_t comma = IndexOf(line, ',', rest_at);
  if (comma == std::string::npos) {
    line.erase(key_at, kKey.size());
    line.append(" * ");
    return true;
  }
  const std::size_t close = IndexOf(line, ')', comma + 1);
  const std::size_t count_end = close == std::string::npos ? line.size() : close;
  std::size_t count_at = comma + 1;
  while (count_at < count_end && line[count_at] == ' ') ++count_at;
  while (count_at < count_end && line[count_at] == ',') ++count_at;
  while (count_at < count_end && line[count_at] == ' ') ++count_at;
  // Cut from the right so that the positions found above stay valid.
  if (close != std::string::npos) line.erase(close, 1);
  line.replace(comma, count_at - comma, " * ");
  line.erase(key_at, kKey.size());
  return true;
}

// SPACE(n) becomes ' ' * n: the count is everything up to the first ")"
// behind the key (the rest of the line when there is none), blanks included.
bool RewriteSpace(std::string& line) {
  constexpr std::string_view kKey = "SPACE(";
  constexpr std::string_view kBlanksTimes = "' ' * ";
  static_assert(kKey.size() == kBlanksTimes.size(), "the key is overwritten in place");
  const std::size_t p = FindUpper(line, kKey);
  if (p == 0) return false;
  const std::size_t key_at = p - 1;
  const std::size_t close = IndexOf(line, ')', key_at + kKey.size());
  if (close != std::string::npos) line.erase(close, 1);
  line.replace(key_at, kKey.size(), kBlanksTimes.data(), kBlanksTimes.size());
  return true;
}

// RESTORE FROM ... ADDITIVE, in either order: the first ADDITIVE goes, the
// blanks around it stay. Returns whether the line changed.
bool RewriteRestoreAdditive(std::string& line) {
  constexpr std::string_view kAdditive = "ADDITIVE";
  if (FindUpper(line, "RESTORE FROM") == 0) return false;
  const std::size_t p = FindUpper(line, kAdditive);
  if (p == 0) return false;
  line.erase(p - 1, kAdditive.size());
  return true;
}

// Every call key holds a "(" and "ADDITIVE" holds a V, which is rare in
// program text: a line with neither is left at once. No rewrite puts a "("
// or a V into a line, so what the line held at the start still tells which
// rewrites can apply.
constexpr unsigned kParenthesis = 1;
constexpr unsigned kLetterV = 2;

unsigned HeldKeyCharacters(std::string_view line) {
  return HeldCharacters(line, {'(', 0}, {'v', 0x20});
}

}  // namespace

InlineRewriteKeys FindInlineRewriteKeys(std::string_view line) {
  const unsigned held = HeldKeyCharacters(line);
  if (held == 0) return {};
  return {((held & kParenthesis) != 0 ? CallKeysHeld(line) : 0) |
          ((held & kLetterV) != 0 ? unsigned{kAdditive} : 0u)};
}

void ApplyInlineRewrites(std::string& line) {
  ApplyInlineRewrites(line, FindInlineRewriteKeys(line));
}

void ApplyInlineRewrites(std::string& line, InlineRewriteKeys found) {
  // Only the keys whose name stands ahead of a "(" are searched for. A
  // rewrite that changes the line may join text into a key that was not
  // there (a cut in REPLICATE, SPACE or ADDITIVE) or use up one that was, so
  // after each change the line is looked at again.
  unsigned keys = found.bits & ~kAdditive;
  const auto look_again_if = [&](bool changed) {
    if (changed) keys = CallKeysHeld(line);
  };
  if ((keys & kBof) != 0) look_again_if(ReplaceFirstInPlace(line, "BOF()", "BOT()"));
  if ((keys & kEof) != 0) look_again_if(ReplaceFirstInPlace(line, "EOF()", "EOT()"));
  if ((keys & kIif) != 0) look_again_if(ReplaceFirstInPlace(line, "IIF(", "IF("));
  if ((keys & kLastkey) != 0) {
    look_again_if(ReplaceFirstInPlace(line, "LASTKEY() = 27", "READKEY() = 271"));
  }
  if ((keys & kLastkey) != 0) look_again_if(ReplaceFirstInPlace(line, "LASTKEY()", "READKEY()"));
  if ((keys & kReplicate) != 0) look_again_if(RewriteReplicate(line));
  if ((found.bits & kAdditive) != 0 && RewriteRestoreAdditive(line)) keys = CallKeysHeld(line);
  if ((keys & kSpace) != 0) look_again_if(RewriteSpace(line));
  if ((keys & kStuff) != 0) ReplaceFirstInPlace(line, "STUFF(", "REPLACE(");
}

}  // namespace prg2zarvo
