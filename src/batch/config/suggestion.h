// Suggestions for a name that was mistyped.
#ifndef PRG2ZARVO_BATCH_CONFIG_SUGGESTION_H_
#define PRG2ZARVO_BATCH_CONFIG_SUGGESTION_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace prg2zarvo {

// How many single-character insertions, deletions and substitutions turn
// `a` into `b`.
std::size_t EditDistance(std::string_view a, std::string_view b);

// " (did you mean 'x'?)" naming the `names` closest to `typed` by edit
// distance ("'x' or 'y'" when several are as close), in the order given;
// empty when even the closest differs from `typed` in more than half of its
// characters.
std::string DidYouMean(std::string_view typed, const std::vector<std::string_view>& names);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CONFIG_SUGGESTION_H_
