/*
 * Matches by recursion: plain characters, "?" and sets consume one path character per turn of a
 * loop, while "*" and "**" try each possible length and recurse on what remains of the glob. The
 * glob matches only if both run out together.
 */
#include "batch/glob.h"

#include "text/text.h"

namespace prg2zarvo {

namespace {

bool SameLetter(char a, char b) { return UpperChar(a) == UpperChar(b); }

// Matches the set that starts `glob` ("[...]") against `c`; sets `*length`
// to the set's length. A set without its "]" stands for the "[" itself.
bool SetMatches(std::string_view glob, char c, std::size_t* length) {
  std::size_t i = 1;
  const bool negated = i < glob.size() && (glob[i] == '!' || glob[i] == '^');
  if (negated) ++i;
  bool matched = false;
  bool first = true;
  // The flag `first` makes a "]" right after the opening a member of the set, not its end.
  for (; i < glob.size() && (glob[i] != ']' || first); first = false) {
    if (i + 2 < glob.size() && glob[i + 1] == '-' && glob[i + 2] != ']') {
      // The range is tested as written and again in upper case, so "[a-z]" takes "Q" through "A"
      // to "Z".
      const char u = UpperChar(c);
      matched = matched || (c >= glob[i] && c <= glob[i + 2]) ||
                (u >= UpperChar(glob[i]) && u <= UpperChar(glob[i + 2]));
      i += 3;
    } else {
      matched = matched || SameLetter(glob[i], c);
      ++i;
    }
  }
  if (i >= glob.size()) {
    *length = 1;
    return c == '[';
  }
  *length = i + 1;
  // The "/" test keeps a negated set such as "[!a]" from crossing into another directory.
  return matched != negated && c != '/';
}

bool Matches(std::string_view glob, std::string_view path) {
  while (!glob.empty()) {
    if (glob.substr(0, 2) == "**") {
      std::string_view rest = glob.substr(2);
      // "**/" also stands for no directory at all.
      if (rest.substr(0, 1) == "/" && Matches(rest.substr(1), path)) return true;
      for (std::size_t skip = 0; skip <= path.size(); ++skip) {
        if (Matches(rest, path.substr(skip))) return true;
      }
      return false;
    }
    if (glob[0] == '*') {
      for (std::size_t skip = 0; skip <= path.size(); ++skip) {
        if (Matches(glob.substr(1), path.substr(skip))) return true;
        if (skip < path.size() && path[skip] == '/') break;
      }
      return false;
    }
    if (path.empty()) return false;
    std::size_t length = 1;
    if (glob[0] == '?') {
      if (path[0] == '/') return false;
    } else if (glob[0] == '[') {
      if (!SetMatches(glob, path[0], &length)) return false;
    } else if (!SameLetter(glob[0], path[0])) {
      return false;
    }
    glob.remove_prefix(length);
    path.remove_prefix(1);
  }
  return path.empty();
}

}  // namespace

bool GlobMatches(std::string_view glob, std::string_view path) {
  if (glob.find('/') == std::string_view::npos) {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  }
  return Matches(glob, path);
}

}  // namespace prg2zarvo
