// File names as they are printed: quoted where their bytes could act on a
// terminal or break the line they stand in, as GNU ls and git quote them.
#ifndef PRG2ZARVO_BATCH_CORE_NAME_QUOTING_H_
#define PRG2ZARVO_BATCH_CORE_NAME_QUOTING_H_

#include <string>
#include <string_view>

namespace prg2zarvo {

// `name` for a person to read: unchanged when it is UTF-8 of printable
// characters without '"' or '\'; otherwise between double quotes, with C
// escapes (\t, \n, \r, \", \\ and the like, other bytes as three octal
// digits) for control characters (C0, DEL and C1), '"', '\' and bytes that
// are not UTF-8. Printable UTF-8 stays as it is, quoted or not.
std::string PrintableName(std::string_view name);

// A value someone gave (a rule id, a code page, a key of a configuration
// file) as a message quotes it: between single quotes when PrintableName
// leaves it as it is, else as PrintableName quotes it.
std::string QuotedValue(std::string_view value);

// `name` as git writes a path in a diff header: unchanged unless it holds a
// control character, '"', '\' or a byte from 0x80 up, and then between
// double quotes with the same escapes, every byte from 0x80 up in octal.
std::string GitQuotedName(std::string_view name);

// Appends `c` as the quoted forms above write it: its C escape (\t, \n, \r,
// \a, \b, \v, \f, \", \\) or, for any other byte, a backslash and three
// octal digits.
void AppendCEscape(unsigned char c, std::string& out);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CORE_NAME_QUOTING_H_
