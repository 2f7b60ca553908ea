/*
 * Converts between file: URIs and absolute paths, for POSIX and Windows forms. PathOfUri strips
 * the scheme and authority, cuts the query, decodes the escapes and then normalises, so that one
 * file has one spelling for IsInside to compare. UriOfPath goes the other way, escaping byte by
 * byte.
 */
#include "lsp/uri.h"

#include <vector>

#include "platform/paths.h"

namespace prg2zarvo {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `path` with "." and ".." components and repeated slashes taken out; ".."
// at the root stays at the root.
std::string Normalised(std::string_view path) {
  // Builds the components as a stack: "/a/./b//../c" pushes "a" and "b", pops "b" at "..", pushes
  // "c" and gives "/a/c".
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (const std::string_view part : parts) {
    out += '/';
    out.append(part);
  }
  return out.empty() ? "/" : out;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether `path` starts with a drive: a letter and a colon, then a
// separator or nothing.
bool HasDrive(std::string_view path) {
  return path.size() >= 2 && IsLetter(path[0]) && path[1] == ':' &&
         (path.size() == 2 || path[2] == '/' || path[2] == '\\');
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

UriPaths PlatformUriPaths() {
  // Asks the platform layer whether "C:" counts as a drive; the answer is kept after the first
  // call.
  static const UriPaths paths = DriveLength("C:/") == 2 ? UriPaths::kWindows : UriPaths::kPosix;
  return paths;
}

std::optional<std::string> PathOfUri(std::string_view uri, UriPaths paths) {
  constexpr std::string_view kScheme = "file://";
  if (uri.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  // The authority: empty or "localhost" for a local file.
  const std::size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view authority = uri.substr(0, slash);
  if (!authority.empty() && authority != "localhost") return std::nullopt;
  uri.remove_prefix(slash);
  // Cut before decoding, so that an escaped "%3F" stays a question mark in the path.
  const std::size_t query = uri.find_first_of("?#");
  uri = uri.substr(0, query);
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    char c = uri[i];
    if (c == '%') {
      // Both digits must be there: "/%4" is refused, "/%41" gives "/A".
      if (i + 2 >= uri.size()) return std::nullopt;
      const int high = HexValue(uri[i + 1]);
      const int low = HexValue(uri[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (c == '\0') return std::nullopt;
    path += c;
  }
  // Normalised after decoding, so that "%2e%2e" acts as "..".
  if (paths == UriPaths::kPosix) return Normalised(path);
  // "/C:/a/b" (the colon escaped or not, the letter in either case): the
  // drive, then its path with "\\" a separator too.
  std::string_view rest(path);
  // The path still begins with the slash that ended the authority.
  rest.remove_prefix(1);
  if (!HasDrive(rest)) return std::nullopt;
  std::string inside(rest.substr(2));
  for (char& c : inside) {
    if (c == '\\') c = '/';
  }
  // The drive stays out of the normalising, so ".." cannot remove it: "/c:/../b" gives "C:/b", and
  // "/c:" gives "C:/".
  return std::string(1, Upper(rest[0])) + ":" + Normalised(inside);
}

std::string UriOfPath(std::string_view path, UriPaths paths) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  if (paths == UriPaths::kWindows && HasDrive(path)) {
    uri += '/';
    uri += Upper(path[0]);
    uri += ':';
    path.remove_prefix(2);
  }
  for (char c : path) {
    if (paths == UriPaths::kWindows && c == '\\') c = '/';
    // Unsigned, so that a byte above 0x7F gives valid indexes into kHex: 0xC3 becomes "%C3".
    const unsigned char byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || c == '/' || c == '-' || c == '_' ||
                       c == '.' || c == '~';
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    }
  }
  return uri;
}

bool IsInside(std::string_view path, std::string_view directory) {
  if (path.substr(0, directory.size()) != directory) return false;
  // A root ("/", "C:/") holds every path that starts with it.
  if (!directory.empty() && directory.back() == '/') return true;
  // The prefix must end at a component's end: "/work" holds "/work/a" but not "/workshop".
  return path.size() == directory.size() || path[directory.size()] == '/';
}

}  // namespace prg2zarvo
