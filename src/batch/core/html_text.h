// Text for the review site: HTML escaping, program text decoded from its
// code page, and the frame every page shares.
#ifndef PRG2ZARVO_BATCH_CORE_HTML_TEXT_H_
#define PRG2ZARVO_BATCH_CORE_HTML_TEXT_H_

#include <string>
#include <string_view>

#include "batch/core/code_page.h"

namespace prg2zarvo {

// Appends UTF-8 text to `out` with &, <, >, " and ' written as character
// references, so that it reads as text both between tags and in a quoted
// attribute value. HTML cannot show control characters, so C0 controls other
// than tab, and DEL, become their pictures (U+2400 to U+241F, U+2421).
void AppendHtmlEscaped(std::string_view utf8, std::string& out);
std::string HtmlEscaped(std::string_view utf8);

// Program text in `code_page`, decoded to UTF-8 and escaped as above,
// except that quotes are kept and a control character other than tab is
// shown in caret form in a span of class "ctl" (^A for byte 1, ^? for DEL).
// For text between tags only, not for attribute values.
void AppendHtmlProgramText(std::string_view text, const CodePage& code_page, std::string& out);

// A path (valid UTF-8 kept, else read as code page 437), escaped as above.
std::string HtmlPath(std::string_view path);

void AppendNumber(long value, std::string& out);

// The start of a page up to and including the navigation at the top of its
// body: doctype, character set, title (UTF-8, escaped here) and the style
// sheet shared by every page of the site, inline so that a page saved on its
// own still reads well. `more_navigation` (markup) follows the links to the
// index and the rules.
enum class PageKind {
  kFile,   // the page of a program file
  kLists,  // the index, the rules page, a rule's page
};
std::string PageStart(std::string_view title, PageKind kind, std::string_view more_navigation = {});

// The end of every page.
inline constexpr std::string_view kPageEnd = "</main>\n</body>\n</html>\n";
// The end of a file page as it is first written; the site adds the way on
// to the other files (a nav of class "walk") and the end tags once every
// file is converted.
inline constexpr std::string_view kFilePageEnd = "</main>\n";

// A box that narrows what the page lists, by path and rule id (see
// FilterScript), labelled `label` (markup). Hidden until the script shows
// it: without scripts the page shows everything, as it should.
void AppendFilterBox(std::string_view label, std::string& out);

// The inline script behind the filter box, also opening the folders around
// the element that the address names after '#'. Goes at the end of a page.
std::string_view FilterScript();

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CORE_HTML_TEXT_H_
