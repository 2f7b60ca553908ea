// A configuration file's text made ready for the TOML parser: looked over,
// before it is parsed, for how deeply its keys and values nest, and written
// in ASCII alone.
#ifndef PRG2ZARVO_BATCH_CONFIG_CONFIGURATION_TEXT_H_
#define PRG2ZARVO_BATCH_CONFIG_CONFIGURATION_TEXT_H_

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace prg2zarvo {

// How deep a configuration may nest: arrays and inline tables inside each
// other and the parts of dotted keys ("a.b.c" has three), all together. A
// project's settings need three or four; the parser walks each level by
// recursion, so a key dotted half a million times would use up the stack.
inline constexpr int kConfigurationNesting = 32;

struct ConfigurationText {
  // The text to parse: the same TOML, with each character other than ASCII
  // in a string written as its escape (a literal string holding one becomes
  // the basic string of the same value) and in a comment as "x". The parser
  // reads some such characters wrongly outside the places it expects them
  // (after a line-ending backslash, behind an error), and ASCII keeps it
  // off them; lines stay where they were.
  std::string ascii;
  // Where a line of `ascii` was widened: at which column, by how many
  // characters.
  std::map<int, std::vector<std::pair<int, int>>> widened;

  // The column of the original text where column `column` of `line` of
  // `ascii` stands, counted in characters as the parser counts them.
  int OriginalColumn(int line, int column) const;
};

// Why a text cannot be made ready, and where (its line and column, counted
// in characters).
struct ConfigurationTextError {
  int line = 0;
  int column = 0;
  std::string reason;
};

// Makes `text` ready in `*ready`. False, with `*error` set, where it nests
// deeper than kConfigurationNesting, holds a character other than ASCII
// outside strings and comments (TOML allows none there), bytes in a string
// that are not UTF-8, or a backslash before a character other than ASCII in
// a basic string. Other text that is not TOML is left for the parser to
// describe. A byte order mark that leads the text is left out.
bool PrepareConfigurationText(std::string_view text, ConfigurationText* ready,
                              ConfigurationTextError* error);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CONFIG_CONFIGURATION_TEXT_H_
