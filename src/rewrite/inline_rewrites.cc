#include "rewrite/inline_rewrites.h"

namespace prg2zarvo {

void ApplyInlineRewrites(std::string& /*line*/) {}

}  // namespace prg2zarvo
