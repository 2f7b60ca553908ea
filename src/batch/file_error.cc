/*
 * Joins the program name, a path and a reason into one error line, without a newline.
 */
#include "batch/file_error.h"

namespace prg2zarvo {

std::string FormatFileError(std::string_view path, std::string_view reason) {
  std::string text = "prg2zarvo: ";
  text += path;
  text += ": ";
  text += reason;
  return text;
}

}  // namespace prg2zarvo
