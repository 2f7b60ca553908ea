// Program text is in the PC code page 437; reports and review pages are UTF-8.
#ifndef PRG2ZARVO_BATCH_CODE_PAGE_H_
#define PRG2ZARVO_BATCH_CODE_PAGE_H_

#include <string>
#include <string_view>

namespace prg2zarvo {

// Program text (code page 437) as UTF-8. Every byte is one character; bytes
// below 128 stay as they are, also the control characters. The table of the
// upper half comes from the platform's converter, built once; a byte it
// cannot map (or every byte above 127, where it has no CP437) becomes U+FFFD.
std::string Cp437ToUtf8(std::string_view text);

// Appends the UTF-8 of one code page 437 byte to `out`.
void AppendCp437Char(unsigned char byte, std::string& out);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

// A path as UTF-8: kept when it is valid UTF-8, else decoded from code page 437.
std::string PathToUtf8(std::string_view path);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CODE_PAGE_H_
