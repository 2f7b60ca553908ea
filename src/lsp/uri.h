// file: URIs and the paths they name.
#ifndef PRG2ZARVO_LSP_URI_H_
#define PRG2ZARVO_LSP_URI_H_

#include <optional>
#include <string>
#include <string_view>

namespace prg2zarvo {

// How the paths a file: URI names are written: POSIX paths ("/a/b"), or
// Windows paths with a drive ("C:/a/b", its letter upper case, forward
// slashes as Windows takes them).
enum class UriPaths { kPosix, kWindows };
// Windows paths where the platform's paths have drives, else POSIX paths.
UriPaths PlatformUriPaths();

// The absolute path a file: URI names, with its percent escapes decoded and
// "." and ".." taken out; unset for any other URI or a malformed one (a
// NUL byte, a bad escape) and, for Windows paths, one with no drive.
std::optional<std::string> PathOfUri(std::string_view uri, UriPaths paths = PlatformUriPaths());
// The file: URI of absolute path `path`: each byte but letters, digits and
// "/-_.~" percent-escaped (and a Windows drive's colon kept).
std::string UriOfPath(std::string_view path, UriPaths paths = PlatformUriPaths());
// Whether `path` is `directory` or lies below it (both absolute, clean).
bool IsInside(std::string_view path, std::string_view directory);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_LSP_URI_H_
