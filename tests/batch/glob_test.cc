/*
 * Checks GlobMatches against a slow matcher simple enough to be believed, over thousands of globs
 * and paths, and then on globs with so many stars that the slow one could not finish. In the slow
 * one, PlainGlobMatches chooses which part of the path to compare, PlainMatches consumes glob and
 * path from the left, and PlainSet reads one bracketed set. Letters match in either case, and a
 * "/" in the path is matched only by "/" or "**".
 */
#include "batch/config/glob.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace prg2zarvo {
namespace {

// The globs read plainly, by recursion over every way a star could end: what
// the two-pointer matcher must agree with. Exponential in the count of
// stars, so only for small globs.
bool PlainSet(std::string_view glob, char c, std::size_t* length) {
  std::size_t i = 1;
  const bool negated = i < glob.size() && (glob[i] == '!' || glob[i] == '^');
  if (negated) ++i;
  bool matched = false;
  // A "]" in first place is a member and does not close the set: "[]a]" matches "]" or "a" and is
  // four characters long.
  for (bool first = true; i < glob.size() && (glob[i] != ']' || first); first = false) {
    // A "-" makes a range only between two members; in "[a-]" it stands for itself.
    if (i + 2 < glob.size() && glob[i + 1] == '-' && glob[i + 2] != ']') {
      const int u = std::toupper(static_cast<unsigned char>(c));
      // A range is tried as written and then in upper case. "[a-f]" takes 'C' by the second test;
      // "[Z-a]" takes '_' by the first alone, since in upper case it would run backwards from Z to
      // A.
      matched = matched || (c >= glob[i] && c <= glob[i + 2]) ||
                (u >= std::toupper(static_cast<unsigned char>(glob[i])) &&
                 u <= std::toupper(static_cast<unsigned char>(glob[i + 2])));
      i += 3;
    } else {
      matched = matched || std::toupper(static_cast<unsigned char>(glob[i])) ==
                               std::toupper(static_cast<unsigned char>(c));
      ++i;
    }
  }
  if (i >= glob.size()) {
    *length = 1;
    // Without a closing "]" the "[" is an ordinary character, and with a length of 1 the caller
    // goes on to read what follows it as plain glob.
    return c == '[';
  }
  *length = i + 1;
  return matched != negated && c != '/';
}

bool PlainMatches(std::string_view glob, std::string_view path) {
  if (glob.empty()) return path.empty();
  if (glob.substr(0, 2) == "**") {
    const std::string_view rest = glob.substr(2);
    if (rest.substr(0, 1) == "/" && PlainMatches(rest.substr(1), path)) return true;
    for (std::size_t skip = 0; skip <= path.size(); ++skip) {
      if (PlainMatches(rest, path.substr(skip))) return true;
    }
    return false;
  }
  if (glob[0] == '*') {
    for (std::size_t skip = 0; skip <= path.size(); ++skip) {
      if (PlainMatches(glob.substr(1), path.substr(skip))) return true;
      if (skip < path.size() && path[skip] == '/') break;
    }
    return false;
  }
  // From here on a piece takes exactly one character of the path, so an empty path cannot match
  // and path[0] needs this check.
  if (path.empty()) return false;
  std::size_t length = 1;
  bool matched = false;
  if (glob[0] == '?') {
    matched = path[0] != '/';
  } else if (glob[0] == '[') {
    matched = PlainSet(glob, path[0], &length);
  } else {
    matched = std::toupper(static_cast<unsigned char>(glob[0])) ==
              std::toupper(static_cast<unsigned char>(path[0]));
  }
  return matched && PlainMatches(glob.substr(length), path.substr(1));
}

bool PlainGlobMatches(std::string_view glob, std::string_view path) {
  // A glob without "/" is compared with the last name of the path alone, so "*.prg" matches
  // "sub/X.prg"; with a "/" it must match the whole path.
  if (glob.find('/') == std::string_view::npos) {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  }
  return PlainMatches(glob, path);
}

// Every glob of up to five pieces over a small alphabet, and random longer
// ones, against every short path and random longer ones: runs of stars of
// every length before and after "/", sets, unfinished sets, letters in
// either case.
TEST(Glob, AgreesWithThePlainRecursiveMatcher) {
  const std::vector<std::string> pieces = {"a", "B", "/", "*", "?", "[ab]", "[!a]", "["};
  const std::vector<char> letters = {'a', 'b', 'A', '/'};
  std::vector<std::string> paths = {""};
  for (std::size_t from = 0, length = 0; length < 5; ++length) {
    // The end is fixed before the loop appends, so each round extends only the paths of the round
    // before. Five rounds over four letters give 1 + 4 + 16 + 64 + 256 + 1024 = 1365 paths.
    const std::size_t to = paths.size();
    for (std::size_t i = from; i < to; ++i) {
      for (const char c : letters) paths.push_back(paths[i] + c);
    }
    from = to;
  }
  std::vector<std::string> globs = {""};
  for (std::size_t from = 0, length = 0; length < 4; ++length) {
    const std::size_t to = globs.size();
    for (std::size_t i = from; i < to; ++i) {
      for (const std::string& piece : pieces) globs.push_back(globs[i] + piece);
    }
    from = to;
  }
  // The fixed seed gives the same globs and paths on every run, so a disagreement can be repeated.
  std::mt19937 random(7);
  for (int i = 0; i < 1000; ++i) {
    std::string glob;
    const int count = 4 + static_cast<int>(random() % 8);
    for (int k = 0; k < count; ++k) glob += pieces[random() % pieces.size()];
    globs.push_back(glob);
  }
  for (int i = 0; i < 200; ++i) {
    std::string path;
    const int length = 6 + static_cast<int>(random() % 10);
    for (int k = 0; k < length; ++k) path += letters[random() % letters.size()];
    paths.push_back(path);
  }
  int disagreements = 0;
  for (const std::string& glob : globs) {
    // Globs longer than 8 characters meet only every seventh path, which bounds the time spent in
    // the exponential matcher.
    for (std::size_t i = 0; i<paths.size(); i += glob.size()> 8 ? 7 : 1) {
      const std::string& path = paths[i];
      if (GlobMatches(glob, path) == PlainGlobMatches(glob, path)) continue;
      ADD_FAILURE() << "'" << glob << "' ~ '" << path << "': plain says "
                    << PlainGlobMatches(glob, path);
      // Twenty failures are enough to see a pattern; a broken matcher could otherwise report
      // millions.
      if (++disagreements == 20) return;
    }
  }
}

// Globs on which trying every way each star could end takes longer than the
// universe has: the matcher is done with each at once.
TEST(Glob, ManyStarsTakeNoBacktrackingBlowUp) {
  const std::string long_name = std::string(60, 'a') + "/" + std::string(60, 'a') + ".prg";
  std::string stars_then_a;
  for (int i = 0; i < 40; ++i) stars_then_a += "*a";
  // Time is not measured: a matcher that backtracks over each star would just not come back. Most
  // cases fail only at the very end of the glob, which is what forces every split to be tried,
  // while the matching ones show that the stars can still be satisfied, such as forty "*a" within
  // sixty letters.
  const struct {
    std::string glob;
    std::string path;
    bool matches;
  } kCases[] = {
      {std::string(100, '*') + "x", long_name, false},
      {std::string(200, '*') + "x", long_name + "x", true},
      {std::string(101, '*') + "/x", long_name, false},
      {"**/" + stars_then_a + "b", long_name, false},
      {"**/" + stars_then_a + ".prg", long_name, true},
      {stars_then_a + "b", std::string(120, 'a'), false},
      {"**/**/**/**/**/**/**/**/**/**/**/**/**/**/**/**/x", std::string(60, 'a') + "/b", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.glob);
    EXPECT_EQ(GlobMatches(c.glob, c.path), c.matches);
  }
}

}  // namespace
}  // namespace prg2zarvo
