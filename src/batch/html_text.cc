/*
 * Turns text, paths and numbers into HTML and builds the start of each page. Two routes share
 * AppendAsciiEscaped: AppendHtmlEscaped takes UTF-8 and shows control characters as pictures,
 * while AppendHtmlProgramText first decodes program text by its code page and shows them in caret
 * form. Both copy bytes above 127 as they are, so characters of several bytes pass through whole.
 * PageStart leaves the main element open for the caller to fill and close.
 */
#include "batch/html_text.h"

#include <cstdio>

#include "batch/code_page.h"

namespace prg2zarvo {

namespace {

// Kept small: it is repeated in every page. Highlights are classes, never
// per-line styles, so that a page of many thousand lines stays light.
constexpr std::string_view kStyle =
    "body{font:14px/1.45 system-ui,sans-serif;margin:0 auto;max-width:1400px;"
    "padding:0 1.5em 3em;color:#1f2328;background:#fff}\n"
    "nav{margin:.8em 0;font-size:.95em}\n"
    "h1{font-size:1.35em;overflow-wrap:anywhere}h2{font-size:1.1em;margin-top:1.6em}\n"
    "a{color:#0550ae}\n"
    "table{border-collapse:collapse}\n"
    "th,td{padding:2px 8px;text-align:left;vertical-align:top}\n"
    ".grid th,.grid td{border-bottom:1px solid #d8dee4}\n"
    ".grid thead th{background:#f6f8fa}\n"
    ".grid .num{text-align:right;font-variant-numeric:tabular-nums}\n"
    ".grid td.path{overflow-wrap:anywhere}\n"
    ".summary td{font-size:1.3em;font-weight:600;min-width:4.5em}\n"
    "code,.map td.s,.map td.o{font-family:ui-monospace,'DejaVu Sans Mono',Menlo,monospace}\n"
    ".sev{font-size:.85em;font-weight:600}ol.diags .sev,tr.d "
    ".sev{display:inline-block;min-width:4.5em}\n"
    ".sev.warning{color:#9a6700}.sev.note{color:#57606a}\n"
    ".facts{color:#57606a}\n"
    ".banner{background:#fff8c5;border:1px solid #d4a72c;padding:.5em .8em}\n"
    ".failed td{color:#cf222e}\n"
    "ol.diags{padding-left:0;list-style:none}ol.diags li{margin:.15em 0}\n"
    "ol.diags li>a:first-child{display:inline-block;min-width:4.5em}\n"
    "summary{cursor:pointer;color:#57606a}\n"
    ".legend span{display:inline-block;padding:0 .5em;margin-right:.5em;border:1px solid #d8dee4}\n"
    ".map{table-layout:fixed;width:100%;font-size:13px}\n"
    ".chunk{content-visibility:auto;contain-intrinsic-size:auto 9200px}\n"
    ".map col.n{width:4.5em}\n"
    ".map thead th{background:#f6f8fa;border-bottom:1px solid #d8dee4}\n"
    ".map tbody{border-top:1px solid #eaeef2}\n"
    ".map td.s,.map td.o{white-space:pre-wrap;overflow-wrap:anywhere}\n"
    ".map .n{text-align:right;color:#8c959f;font-weight:normal}\n"
    ".map th.n a{color:inherit;text-decoration:none}\n"
    ".map tbody.c th.n{box-shadow:inset 3px 0 #cf222e}\n"
    ".map tbody.c td.s,.legend .c{background:#ffebe9}\n"
    ".map tbody.c td.o,.legend .o{background:#dafbe1}\n"
    ".map tbody td.o.w,.legend .w{background:#fff8c5}\n"
    ".map tbody td.o.p,.legend .p{background:#ffd8b5;font-weight:600}\n"
    ".map tbody td.o.r,.legend .r{background:#ddf4ff}\n"
    ".map tbody td.o.x{background:#f6f8fa}\n"
    ".map tbody:target th.n,section:target{background:#fff8c5}\n"
    ".ctl{color:#cf222e;background:#ffebe9;border-radius:2px}\n"
    ".tag{font:italic 12px system-ui,sans-serif;color:#57606a}\n"
    ".map tr.d td{font-size:12px;background:#f6f8fa;padding-bottom:4px}\n"
    // Messages quote program text, whose blanks count.
    "ol.diags li,.map tr.d td{white-space:pre-wrap}\n"
    "svg text{font:12px system-ui,sans-serif;fill:#1f2328}\n"
    "svg .bar{fill:#d4a72c}svg a:hover .bar{fill:#9a6700}\n";

void AppendPicture(unsigned char c, std::string& out) {
  // U+2400 + c for C0 controls, U+2421 for DEL.
  const unsigned code = c == 0x7F ? 0x2421 : 0x2400 + c;
  // The code lies between 0x2400 and 0x2421, which takes three bytes in UTF-8: for c = 0x01 it is
  // 0x2401, written as E2 90 81. Only control characters may be passed in.
  out += static_cast<char>(0xE0 | (code >> 12));
  out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (code & 0x3F));
}

// Appends an ASCII byte, escaped; false for bytes above 127. A control
// character becomes its picture, or with `marked_controls` its caret form
// (^A) in a span of its own, which reads better in fonts without the
// pictures but is not allowed inside an attribute value.
bool AppendAsciiEscaped(unsigned char c, bool marked_controls, std::string& out) {
  // Both kinds of quotes are escaped, so that without marked controls the result fits an attribute
  // value in either kind as well as running text.
  switch (c) {
    case '&':
      out += "&amp;";
      return true;
    case '<':
      out += "&lt;";
      return true;
    case '>':
      out += "&gt;";
      return true;
    case '"':
      out += "&quot;";
      return true;
    case '\'':
      out += "&#39;";
      return true;
    // A tab is below 0x20, so without this case it would be shown as a control character.
    case '\t':
      out += '\t';
      return true;
    default:
      // Nothing has been appended when this returns false, so the caller can add the byte itself.
      // The tests below can then take c as ASCII.
      if (c >= 0x80) return false;
      if ((c < 0x20 || c == 0x7F) && marked_controls) {
        out += "<span class=\"ctl\">^";
        // Adding '@' (0x40) turns 0x01 into A and 0x1A into Z. For 0x7F the sum would be 0xBF,
        // which is not ASCII, so it gets the customary question mark. None of the resulting
        // characters needs escaping.
        out += c == 0x7F ? '?' : static_cast<char>('@' + c);
        out += "</span>";
      } else if (c < 0x20 || c == 0x7F) {
        AppendPicture(c, out);
      } else {
        out += static_cast<char>(c);
      }
      return true;
  }
}

}  // namespace

// A line feed becomes a picture as well, so the result stays on one line. The text must be UTF-8
// already, since bytes above 127 are copied without a check.
void AppendHtmlEscaped(std::string_view utf8, std::string& out) {
  for (char ch : utf8) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (!AppendAsciiEscaped(c, false, out)) out += ch;
  }
}

std::string HtmlEscaped(std::string_view utf8) {
  std::string out;
  AppendHtmlEscaped(utf8, out);
  return out;
}

void AppendHtmlProgramText(std::string_view text, const CodePage& code_page, std::string& out) {
  // One buffer per thread keeps its memory from call to call and lets pages be rendered on several
  // threads at once. It must be cleared first, because AppendUtf8 adds to what is there.
  thread_local std::string utf8;
  utf8.clear();
  code_page.AppendUtf8(text, utf8);
  // Escaping works on the decoded text: a program byte above 127 is not UTF-8 by itself and could
  // not be copied into the page.
  for (char ch : utf8) {
    if (!AppendAsciiEscaped(static_cast<unsigned char>(ch), true, out)) out += ch;
  }
}

// The page declares itself as UTF-8 but the bytes of a path need not be, so the conversion comes
// before the escaping.
std::string HtmlPath(std::string_view path) { return HtmlEscaped(PathToUtf8(path)); }

void AppendNumber(long value, std::string& out) {
  // The longest 64-bit value, -9223372036854775808, takes 20 characters and the closing null one
  // more, so the number is never cut and n stays within the buffer.
  char digits[24];
  const int n = std::snprintf(digits, sizeof digits, "%ld", value);
  out.append(digits, static_cast<std::size_t>(n));
}

std::string PageStart(std::string_view title) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"prg2zarvo\">\n<title>";
  // The title is escaped here, so it must be passed in unescaped; otherwise its ampersands would
  // be escaped twice.
  AppendHtmlEscaped(title, out);
  out += "</title>\n<style>\n";
  out += kStyle;
  out +=
      "</style>\n</head>\n<body>\n<nav><a href=\"index.html\">All files</a> &middot; "
      "<a href=\"rules.html\">Rules</a></nav>\n<main>\n";
  return out;
}

}  // namespace prg2zarvo
