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

// The rewrites whose keys a line may hold, from one look at it.
struct InlineRewriteKeys {
  unsigned bits = 0;
  // False when ApplyInlineRewrites surely leaves the line as it stands.
  bool any() const { return bits != 0; }
};
InlineRewriteKeys FindInlineRewriteKeys(std::string_view line);

// ApplyInlineRewrites for a line in which FindInlineRewriteKeys found `keys`.
void ApplyInlineRewrites(std::string& line, InlineRewriteKeys keys);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_REWRITE_INLINE_REWRITES_H_
