#include "batch/core/html_text.h"

#include <cstdio>

#include "batch/core/code_page.h"
#include "text/thread_string.h"

namespace prg2zarvo {

namespace {

// Kept small: it is repeated in every page, with the part its kind of
// page needs. Highlights are classes, never
// per-line styles, so that a page of many thousand lines stays light.
constexpr std::string_view kStyle =
    "body{font:14px/1.45 system-ui,sans-serif;margin:0 auto;max-width:1400px;"
    "padding:0 1.5em 3em;color:#1f2328;background:#fff;display:flex;flex-direction:column}\n"
    "body>nav{margin:.8em 0;font-size:.95em;order:-2}\n"
    // The way on from a file page is added at its end and shown at its top.
    "nav.walk{order:-1;position:sticky;top:0;z-index:1;margin:0 0 .4em;padding:.3em .8em;"
    "background:#f6f8fa;border:1px solid #d8dee4;overflow-wrap:anywhere}\n"
    "[hidden]{display:none!important}\n"
    "h1{font-size:1.35em;overflow-wrap:anywhere}h2{font-size:1.1em;margin-top:1.6em}\n"
    "h3{font-size:1em;margin:1em 0 .2em;overflow-wrap:anywhere}\n"
    "a{color:#0550ae}\n"
    "table{border-collapse:collapse}\n"
    "th,td{padding:2px 8px;text-align:left;vertical-align:top}\n"
    "code,.map{font-family:ui-monospace,'DejaVu Sans Mono',Menlo,monospace}\n"
    ".sev,i.w,i.n{font-size:.85em;font-weight:600;font-style:normal}"
    "ol.diags i,.d i{display:inline-block;min-width:4.5em}\n"
    ".sev.warning,i.w{color:#9a6700}.sev.note,i.n{color:#57606a}\n"
    ".facts{color:#57606a}\n"
    "summary{cursor:pointer;color:#57606a}\n"
    ".tag{font:italic 12px system-ui,sans-serif;color:#57606a}\n";

// What only the file pages need.
constexpr std::string_view kFileStyle =
    ".banner{background:#fff8c5;border:1px solid #d4a72c;padding:.5em .8em}\n"
    "ol.diags{padding-left:0;list-style:none}ol.diags li{margin:.15em 0}\n"
    "ol.diags li>a:first-child{display:inline-block;min-width:4.5em}\n"
    ".legend span{display:inline-block;padding:0 .5em;margin-right:.5em;border:1px solid #d8dee4}\n"
    // A file's lines, each with its number in the margin: an unchanged line
    // (p) across both columns; a changed one (div) with its source at the
    // left and its output lines at the right.
    ".map{font-size:13px;line-height:1.45}\n"
    ".map p{margin:0;padding-left:5em;position:relative;white-space:pre-wrap;"
    "overflow-wrap:anywhere;min-height:1.45em}\n"
    ".map b,.k>[id]::before{position:absolute;left:0;width:4em;text-align:right;"
    "color:#8c959f;font-weight:normal;user-select:none}\n"
    ".k>[id]::before{content:attr(id);z-index:1}\n"
    ".map .hd{display:flex;background:#f6f8fa;border-bottom:1px solid #d8dee4;"
    "font:600 13px system-ui,sans-serif}.map .hd p{flex:1 1 0}.map .hd b{color:inherit}\n"
    ".k{content-visibility:auto;contain-intrinsic-size:auto 8000px}\n"
    ".k>div[id]{display:flow-root;position:relative;border-top:1px solid #eaeef2;"
    "border-bottom:1px solid #eaeef2}\n"
    ".k>div>p:first-child{float:left;width:50%;box-sizing:border-box;"
    "box-shadow:inset 3px 0 #cf222e}\n"
    ".k>div>p+p{margin-left:50%}\n"
    ".k>div>p:first-child,.legend .c{background:#ffebe9}\n"
    ".k>div>p+p,.legend .o{background:#dafbe1}\n"
    ".k>div>p.w,.legend .w{background:#fff8c5}\n"
    ".k>div>p.p,.legend .p{background:#ffd8b5;font-weight:600}\n"
    ".k>div>p.r,.legend .r{background:#ddf4ff}\n"
    ".k>div>p.x,.k>div>p.b{background:#f6f8fa}\n"
    ".k>p:target{background:#fff8c5}.k>div:target{outline:2px solid #d4a72c}\n"
    ".ctl{color:#cf222e;background:#ffebe9;border-radius:2px}\n"
    // Messages quote program text, whose blanks count.
    ".map .d{clear:both;padding:1px 0 4px 5em;font:12px/1.45 system-ui,sans-serif;"
    "background:#f6f8fa;white-space:pre-wrap}\n"
    "ol.diags li{white-space:pre-wrap}\n";

// What only the index, the rules page and the rules' pages need.
constexpr std::string_view kListStyle =
    "section:target{background:#fff8c5}\n"
    ".grid th,.grid td{border-bottom:1px solid #d8dee4}\n"
    ".grid thead th{background:#f6f8fa}\n"
    ".grid .num{text-align:right;font-variant-numeric:tabular-nums}\n"
    ".summary td{font-size:1.3em;font-weight:600;min-width:4.5em}\n"
    ".failed,.failed a{color:#cf222e}\n"
    // The index's tree: a folder's totals in its summary, its files below,
    // the columns lined up at the right whatever the depth.
    ".tree{font-variant-numeric:tabular-nums}\n"
    ".tree details details{margin-left:1.3em}\n"
    ".tree summary,.tree .f,.tree .th{display:flex;align-items:baseline;padding:1px 0;"
    "border-bottom:1px solid #eaeef2;color:inherit}\n"
    ".tree summary{list-style:none}.tree summary::-webkit-details-marker{display:none}\n"
    ".tree summary::before{content:'\\25B8';width:1.2em;flex:none;color:#57606a}\n"
    ".tree details[open]>summary::before{content:'\\25BE'}\n"
    ".tree .th{font-weight:600;background:#f6f8fa}\n"
    ".tree .n{flex:1;min-width:0;overflow-wrap:anywhere}.tree summary .n{font-weight:600}\n"
    ".tree p{margin:0}.tree .f{margin-left:1.2em}\n"
    ".tree i{font-style:normal;flex:none;width:7.5em;text-align:right}\n"
    ".tree i.s{white-space:nowrap;display:flex;justify-content:flex-end}\n"
    ".tree .z{color:#afb8c1}\n"
    ".tree meter{float:right;width:8em;height:.8em;margin:.3em 1em 0}\n"
    ".filter input{font:inherit;width:24em;max-width:100%}\n"
    // A rule's occurrences: each file on a line of its own, its lines after it.
    ".occ section{margin:.2em 0;padding-left:1.2em;text-indent:-1.2em;"
    "content-visibility:auto;contain-intrinsic-size:auto 1.5em}"
    ".occ h3{display:inline;font-size:1em}"
    ".occ p{display:inline;margin:0 0 0 .8em;word-spacing:.4em}\n"
    ".charts{display:flex;flex-wrap:wrap;gap:0 2em}.charts figure{margin:0;flex:1 1 0;"
    "min-width:28em;max-width:750px}.charts svg{width:100%;height:auto}\n"
    "svg text{font:12px system-ui,sans-serif;fill:#1f2328}\n"
    "svg .bar{fill:#d4a72c}svg a:hover .bar{fill:#9a6700}\n";

// Narrows the elements that carry data-p (a path) and data-r (rule ids) to
// those whose path or rules hold the text of the box; folders with none of
// them left are hidden, those with some opened. "?q=TEXT" fills the box.
// The folders around the element the address names after '#' are opened,
// so that a file page's link to its folder shows it. Text in the address
// that does not decode ("%E0") is taken as it stands.
constexpr std::string_view kFilterScript =
    "<script>\n"
    "(function(){var q=document.getElementById('q');if(!q)return;"
    "q.closest('.filter').hidden=false;"
    "var rows=[].slice.call(document.querySelectorAll('[data-p]')),"
    "ds=[].slice.call(document.querySelectorAll('.tree details')),"
    "was=ds.map(function(d){return d.open}),out=document.getElementById('qn');"
    "function run(){var t=q.value.trim().toLowerCase(),n=0;"
    "rows.forEach(function(r){var m=!t||r.getAttribute('data-p').toLowerCase().indexOf(t)>=0||"
    "(r.getAttribute('data-r')||'').indexOf(t)>=0;r.hidden=!m;if(m)n++});"
    "ds.forEach(function(d,i){if(!t){d.hidden=false;d.open=was[i];return}"
    "var any=d.querySelector('[data-p]:not([hidden])');d.hidden=!any;d.open=!!any});"
    "out.textContent=t?n+' of '+rows.length+' shown':''}"
    "q.addEventListener('input',run);"
    "function dec(s){try{return decodeURIComponent(s)}catch(e){return s}}"
    "var m=/[?&]q=([^&]*)/.exec(location.search);"
    "if(m)q.value=dec(m[1].replace(/\\+/g,' '));"
    "function reveal(){var t=location.hash&&document.getElementById("
    "dec(location.hash.slice(1)));"
    "for(var e=t;e;e=e.parentElement)if(e.tagName=='DETAILS'){e.open=true;"
    "was[ds.indexOf(e)]=true}if(t)t.scrollIntoView()}"
    "window.addEventListener('hashchange',reveal);run();reveal()})();\n"
    "</script>\n";

void AppendPicture(unsigned char c, std::string& out) {
  // U+2400 + c for C0 controls, U+2421 for DEL.
  const unsigned code = c == 0x7F ? 0x2421 : 0x2400 + c;
  out += static_cast<char>(0xE0 | (code >> 12));
  out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (code & 0x3F));
}

// Appends an ASCII byte, escaped; false for bytes above 127. A control
// character becomes its picture, or with `text_only` its caret form (^A) in
// a span of its own, which reads better in fonts without the pictures but is
// not allowed inside an attribute value. Quotes need no escape between tags,
// and program text is full of them, so `text_only` keeps them as they are.
bool AppendAsciiEscaped(unsigned char c, bool text_only, std::string& out) {
  if (text_only && (c == '"' || c == '\'')) {
    out += static_cast<char>(c);
    return true;
  }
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
    case '\t':
      out += '\t';
      return true;
    default:
      if (c >= 0x80) return false;
      if ((c < 0x20 || c == 0x7F) && text_only) {
        out += "<span class=\"ctl\">^";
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
  std::string& utf8 = ThreadString<struct ProgramTextInUtf8>();
  utf8.clear();
  code_page.AppendUtf8(text, utf8);
  for (char ch : utf8) {
    if (!AppendAsciiEscaped(static_cast<unsigned char>(ch), true, out)) out += ch;
  }
}

std::string HtmlPath(std::string_view path) { return HtmlEscaped(PathToUtf8(path)); }

void AppendNumber(long value, std::string& out) {
  char digits[24];
  const int n = std::snprintf(digits, sizeof digits, "%ld", value);
  out.append(digits, static_cast<std::size_t>(n));
}

std::string PageStart(std::string_view title, PageKind kind, std::string_view more_navigation) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"prg2zarvo\">\n<title>";
  AppendHtmlEscaped(title, out);
  out += "</title>\n<style>\n";
  out += kStyle;
  out += kind == PageKind::kFile ? kFileStyle : kListStyle;
  out +=
      "</style>\n</head>\n<body>\n<nav><a href=\"index.html\">All files</a> &middot; "
      "<a href=\"rules.html\">Rules</a>";
  out += more_navigation;
  out += "</nav>\n<main>\n";
  return out;
}

void AppendFilterBox(std::string_view label, std::string& out) {
  out += "<p class=filter hidden><label>";
  out += label;
  out += " <input id=q type=search autocomplete=off></label> <span id=qn></span></p>\n";
}

std::string_view FilterScript() { return kFilterScript; }

}  // namespace prg2zarvo
