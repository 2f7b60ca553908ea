#include "batch/config/glob.h"

#include <algorithm>
#include <vector>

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
  for (; i < glob.size() && (glob[i] != ']' || first); first = false) {
    if (i + 2 < glob.size() && glob[i + 1] == '-' && glob[i + 2] != ']') {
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
  return matched != negated && c != '/';
}

// One piece of a glob, as the matcher steps through them.
enum class Piece : unsigned char {
  kCharacter,  // one character: a letter, "?" or a set
  kStar,       // characters but "/"
  kAnyStar,    // any characters
  kBranch,     // "**/": the star and "/" after it, or past them both
};

struct GlobPiece {
  Piece piece;
  std::size_t at = 0;  // a character's place in the glob
};

// The glob as pieces. Stars are read two by two from the left, as
// "**" and "*": a run of them is one star (any characters when it has two
// or more), and a "/" after a run is
// - for exactly two, "**/": no directory, or characters ending in "/";
// - for an even run of four or more, taken into the run, since "**" and
//   then "**/" together stand for any characters at all;
// - for an odd run, a "/" of its own.
std::vector<GlobPiece> PiecesOf(std::string_view glob) {
  std::vector<GlobPiece> pieces;
  for (std::size_t g = 0; g < glob.size();) {
    if (glob[g] != '*') {
      std::size_t length = 1;
      if (glob[g] == '[') SetMatches(glob.substr(g), 'a', &length);
      pieces.push_back({Piece::kCharacter, g});
      g += length;
      continue;
    }
    std::size_t end = g;
    while (end < glob.size() && glob[end] == '*') ++end;
    const std::size_t stars = end - g;
    const bool slash = end < glob.size() && glob[end] == '/';
    if (stars == 1) {
      pieces.push_back({Piece::kStar, g});
    } else if (stars == 2 && slash) {
      pieces.push_back({Piece::kBranch, g});
      pieces.push_back({Piece::kAnyStar, g});
    } else {
      pieces.push_back({Piece::kAnyStar, g});
      if (stars % 2 == 0 && slash) ++end;
    }
    g = end;
  }
  return pieces;
}

bool CharacterMatches(std::string_view glob, std::size_t at, char c) {
  std::size_t length = 1;
  if (glob[at] == '?') return c != '/';
  if (glob[at] == '[') return SetMatches(glob.substr(at), c, &length);
  return SameLetter(glob[at], c);
}

// Adds to `states` every piece reached from one in it without taking a
// character: past a star (it may take none), past a "**/" branch. Every
// such step goes forwards, so one pass in order finds them all.
void AddEmptySteps(const std::vector<GlobPiece>& pieces, std::vector<char>& states) {
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (!states[i]) continue;
    switch (pieces[i].piece) {
      case Piece::kCharacter:
        break;
      case Piece::kStar:
      case Piece::kAnyStar:
        states[i + 1] = 1;
        break;
      case Piece::kBranch:
        // Into the star, or past the star and its "/".
        states[i + 1] = 1;
        states[i + 3] = 1;
        break;
    }
  }
}

// Steps through the path once, holding the set of places in the glob that
// the path read so far can have reached (as a regular expression's automaton
// does): the work is the path's length times the glob's, whatever stars the
// glob holds, where trying every way each star could end takes time
// exponential in their count.
bool Matches(std::string_view glob, std::string_view path) {
  const std::vector<GlobPiece> pieces = PiecesOf(glob);
  const std::size_t end = pieces.size();
  // A "**/" branch is always followed by its star and its "/".
  std::vector<char> states(end + 3, 0);
  std::vector<char> next(end + 3, 0);
  states[0] = 1;
  AddEmptySteps(pieces, states);
  for (const char c : path) {
    std::fill(next.begin(), next.end(), 0);
    bool any = false;
    for (std::size_t i = 0; i < end; ++i) {
      if (!states[i]) continue;
      const GlobPiece& piece = pieces[i];
      if (piece.piece == Piece::kCharacter) {
        if (CharacterMatches(glob, piece.at, c)) next[i + 1] = any = 1;
      } else if (piece.piece == Piece::kAnyStar || (piece.piece == Piece::kStar && c != '/')) {
        next[i] = any = 1;
      }
    }
    if (!any) return false;
    AddEmptySteps(pieces, next);
    states.swap(next);
  }
  return states[end] != 0;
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
