#include "batch/core/name_quoting.h"

namespace prg2zarvo {

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The length of the UTF-8 sequence of a printable character that starts at
// name[i], 0 when none does (a lone or misplaced byte, an overlong or
// surrogate form, a C1 control).
std::size_t PrintableSequence(std::string_view name, std::size_t i) {
  const unsigned char lead = static_cast<unsigned char>(name[i]);
  std::size_t length = 0;
  unsigned long code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (name.size() - i < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char c = static_cast<unsigned char>(name[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    code = code << 6 | (c & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  const bool c1_control = code >= 0x80 && code <= 0x9F;
  if (overlong || surrogate || c1_control || code > 0x10FFFF) return 0;
  return length;
}

char NamedEscape(unsigned char c) {
  switch (c) {
    case '\a':
      return 'a';
    case '\b':
      return 'b';
    case '\t':
      return 't';
    case '\n':
      return 'n';
    case '\v':
      return 'v';
    case '\f':
      return 'f';
    case '\r':
      return 'r';
    case '"':
      return '"';
    case '\\':
      return '\\';
    default:
      return 0;
  }
}

}  // namespace

void AppendCEscape(unsigned char c, std::string& out) {
  out += '\\';
  if (const char named = NamedEscape(c)) {
    out += named;
    return;
  }
  out += static_cast<char>('0' + (c >> 6));
  out += static_cast<char>('0' + ((c >> 3) & 7));
  out += static_cast<char>('0' + (c & 7));
}

namespace {

// `name` as it is when no byte of it must be escaped, else quoted. `kept_at`
// tells, for the byte at i, how many bytes from there are written as they
// are (0: the byte is escaped).
template <typename KeptAt>
std::string Quoted(std::string_view name, KeptAt kept_at) {
  bool plain = true;
  for (std::size_t i = 0; i < name.size() && plain;) {
    const std::size_t kept = kept_at(i);
    plain = kept > 0;
    i += kept;
  }
  if (plain) return std::string(name);
  std::string out = "\"";
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t kept = kept_at(i);
    if (kept == 0) {
      AppendCEscape(static_cast<unsigned char>(name[i]), out);
      ++i;
    } else {
      out.append(name, i, kept);
      i += kept;
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string PrintableName(std::string_view name) {
  return Quoted(name, [name](std::size_t i) -> std::size_t {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80) return PrintableSequence(name, i);
    return IsControl(c) || c == '"' || c == '\\' ? 0 : 1;
  });
}

std::string QuotedValue(std::string_view value) {
  std::string printable = PrintableName(value);
  if (printable.size() != value.size()) return printable;
  return "'" + printable + "'";
}

std::string GitQuotedName(std::string_view name) {
  return Quoted(name, [name](std::size_t i) -> std::size_t {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    return c >= 0x80 || IsControl(c) || c == '"' || c == '\\' ? 0 : 1;
  });
}

}  // namespace prg2zarvo
