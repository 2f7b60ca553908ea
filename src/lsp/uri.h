// file: URIs and the paths they name.
#ifndef PRG2ZARVO_LSP_URI_H_
#define PRG2ZARVO_LSP_URI_H_

#include <optional>
#include <string>
#include <string_view>

namespace prg2zarvo {

// The absolute path a file: URI names, with its percent escapes decoded and
// "." and ".." taken out; unset for any other URI or a malformed one (a
// NUL byte, a bad escape).
std::optional<std::string> PathOfUri(std::string_view uri);
// The file: URI of absolute path `path`.
std::string UriOfPath(std::string_view path);
// Whether `path` is `directory` or lies below it (both absolute, clean).
bool IsInside(std::string_view path, std::string_view directory);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_LSP_URI_H_
