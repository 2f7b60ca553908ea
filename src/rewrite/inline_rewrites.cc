#include "rewrite/inline_rewrites.h"

#include <cstring>
#include <string_view>

#include "rewrite/byte_scan.h"
#include "text/text.h"

namespace prg2zarvo {
namespace {

// Index of the first `c` in `line` at or after `from`; std::string::npos when
// there is none.
std::size_t IndexOf(const std::string& line, char c, std::size_t from) {
  if (from >= line.size()) return std::string::npos;
  const void* hit = std::memchr(line.data() + from, c, line.size() - from);
  return hit == nullptr ? std::string::npos
                        : static_cast<std::size_t>(static_cast<const char*>(hit) - line.data());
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

// Every key of the call rewrites is a function name followed by "(". A line
// may hold one only where some "(" follows one of those names; this looks at
// the few characters ahead of each "(" instead of searching the line once per
// key, so an ordinary line pays for one scan.
bool MayHoldCallKey(const std::string& line) {
  for (std::size_t paren = IndexOf(line, '(', 0); paren != std::string::npos;
       paren = IndexOf(line, '(', paren + 1)) {
    if (paren == 0) continue;
    switch (UpperChar(line[paren - 1])) {
      case 'F':
        if (EndsWithName(line, paren, "BOF") || EndsWithName(line, paren, "EOF") ||
            EndsWithName(line, paren, "IIF") || EndsWithName(line, paren, "STUFF")) {
          return true;
        }
        break;
      case 'Y':
        if (EndsWithName(line, paren, "LASTKEY")) return true;
        break;
      case 'E':
        if (EndsWithName(line, paren, "REPLICATE") || EndsWithName(line, paren, "SPACE")) {
          return true;
        }
        break;
      default:
        break;
    }
  }
  return false;
}

// Replaces the first occurrence of `key` (in any case) by `replacement`.
void ReplaceFirstInPlace(std::string& line, std::string_view key, std::string_view replacement) {
  const std::size_t p = FindUpper(line, key);
  if (p == 0) return;
  line.replace(p - 1, key.size(), replacement.data(), replacement.size());
}

// REPLICATE(a, n) becomes a * n. The first comma behind the key ends the
// first argument and the first ")" behind that comma ends the count, by
// position alone; blanks, then commas, then blanks again leading the count
// are dropped. Without a comma the whole rest of the line is the first
// argument and the count is empty.
void RewriteReplicate(std::string& line) {
  constexpr std::string_view kKey = "REPLICATE(";
  const std::size_t p = FindUpper(line, kKey);
  if (p == 0) return;
  const std::size_t key_at = p - 1;
  const std::size_t rest_at = key_at + kKey.size();
  const std::size_t comma = IndexOf(line, ',', rest_at);
  if (comma == std::string::npos) {
    line.erase(key_at, kKey.size());
    line.append(" * ");
    return;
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
}

// SPACE(n) becomes ' ' * n: the count is everything up to the first ")"
// behind the key (the rest of the line when there is none), blanks included.
void RewriteSpace(std::string& line) {
  constexpr std::string_view kKey = "SPACE(";
  constexpr std::string_view kBlanksTimes = "' ' * ";
  static_assert(kKey.size() == kBlanksTimes.size(), "the key is overwritten in place");
  const std::size_t p = FindUpper(line, kKey);
  if (p == 0) return;
  const std::size_t key_at = p - 1;
  const std::size_t close = IndexOf(line, ')', key_at + kKey.size());
  if (close != std::string::npos) line.erase(close, 1);
  line.replace(key_at, kKey.size(), kBlanksTimes.data(), kBlanksTimes.size());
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

}  // namespace

void ApplyInlineRewrites(std::string& line) {
  // Every call key holds a "(" and "ADDITIVE" holds a V, which is rare in
  // program text: a line with neither is left at once. No rewrite puts a "("
  // or a V into a line, so what the line held at the start still tells which
  // rewrites can apply.
  constexpr unsigned kParenthesis = 1;
  constexpr unsigned kLetterV = 2;
  const unsigned held = HeldCharacters(line, {'(', 0}, {'v', 0x20});
  if (held == 0) return;

  bool may_hold_call_key = (held & kParenthesis) != 0 && MayHoldCallKey(line);
  if (may_hold_call_key) {
    ReplaceFirstInPlace(line, "BOF()", "BOT()");
    ReplaceFirstInPlace(line, "EOF()", "EOT()");
    ReplaceFirstInPlace(line, "IIF(", "IF(");
    ReplaceFirstInPlace(line, "LASTKEY() = 27", "READKEY() = 271");
    ReplaceFirstInPlace(line, "LASTKEY()", "READKEY()");
    RewriteReplicate(line);
  }
  // Taking ADDITIVE out can join the text on either side of it into a call
  // key, so the call keys are looked for again when it goes.
  if ((held & kLetterV) != 0 && RewriteRestoreAdditive(line) && !may_hold_call_key &&
      (held & kParenthesis) != 0) {
    may_hold_call_key = MayHoldCallKey(line);
  }
  if (may_hold_call_key) {
    RewriteSpace(line);
    ReplaceFirstInPlace(line, "STUFF(", "REPLACE(");
  }
}

}  // namespace prg2zarvo
