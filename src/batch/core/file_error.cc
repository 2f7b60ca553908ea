/*
 * Builds the one-line failure text, quoting the path where needed and copying the reason as given.
 */
#include "batch/core/file_error.h"

#include "batch/core/name_quoting.h"

namespace prg2zarvo {

std::string FormatFileError(std::string_view path, std::string_view reason) {
  std::string text = "prg2zarvo: ";
  text += PrintableName(path);
  text += ": ";
  text += reason;
  return text;
}

}  // namespace prg2zarvo
