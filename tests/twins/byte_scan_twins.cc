/*
 * Upper-cases only the text; the key is compared as given.
 */
#include "twins/byte_scan_twins.h"

#include "text/text.h"

namespace prg2zarvo {

std::size_t FindUpperPlainly(std::string_view text, std::string_view key) {
  return Find(Upper(text), key);
}

}  // namespace prg2zarvo
