// PICTURE templates rewritten into the target's template notation.
#ifndef PRG2ZARVO_REWRITE_PICTURE_H_
#define PRG2ZARVO_REWRITE_PICTURE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "rules/output_sink.h"

namespace prg2zarvo {

struct PictureResult {
  // 1-based column of the first PICTURE keyword (0: the line holds none).
  std::size_t column = 0;
  // The clause could not be split; the line was left unchanged.
  bool unsplit = false;
};

// Rewrites the first PICTURE clause of `line` (still carrying its leading
// blanks) in place. A warning line, when the template calls for one, is
// written through `sink` at once, with the line's own leading blank count.
PictureResult TranslatePicture(std::string& line, OutputSink& sink);

// The same, for a caller that has looked for the keyword in `line` as it
// stands: `column` is FindPictureKeyword(line).
PictureResult TranslatePictureAt(std::string& line, std::size_t column, OutputSink& sink);

// 1-based column of the first PICTURE keyword of `line` in any case; 0 when
// it holds none. Only a line that holds one can TranslatePicture change or
// make write a line.
std::size_t FindPictureKeyword(std::string_view line);
inline bool HoldsPictureKeyword(std::string_view line) { return FindPictureKeyword(line) != 0; }

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_REWRITE_PICTURE_H_
