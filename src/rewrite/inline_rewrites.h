// The in-line rewrites: function calls the target language names or writes
// differently, rewritten wherever they stand in a line.
#ifndef PRG2ZARVO_REWRITE_INLINE_REWRITES_H_
#define PRG2ZARVO_REWRITE_INLINE_REWRITES_H_

#include <string>
#include <string_view>

namespace prg2zarvo {

// Applies the nine in-line rewrites to `line` (still carrying its leading
// blanks), in their fixed order, each on the result of the one before.
void ApplyInlineRewrites(std::string& line);

// False when ApplyInlineRewrites would surely leave `line` as it stands (a
// quick look at the characters its keys need); true when it may change it.
bool InlineRewritesMayChange(std::string_view line);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_REWRITE_INLINE_REWRITES_H_
