#include "batch/config/configuration_text.h"

#include <algorithm>
#include <cstdint>

#include "batch/core/code_page.h"

namespace prg2zarvo {

namespace {

bool IsHigh(char c) { return static_cast<unsigned char>(c) >= 0x80; }

class Preparer {
 public:
  Preparer(std::string_view text, ConfigurationText* ready, ConfigurationTextError* error)
      : text_(text), out_(ready->ascii), ready_(ready), error_(error) {}

  bool Run() {
    std::size_t i = text_.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    line_start_ = i;
    for (; i < text_.size(); ++i) {
      const char c = text_[i];
      if (IsHigh(c)) return Fail(i, "a character other than ASCII outside a string or a comment");
      if (c == '\n') {
        out_ += c;
        NewLine(i);
        if (open_.empty()) {
          NewKey();
          in_header_ = false;
        }
      } else if (c == '#') {
        Comment(&i);
      } else if (c == '"' || c == '\'') {
        if (!String(&i)) return false;
      } else if (!Structure(i)) {
        return false;
      }
    }
    return true;
  }

 private:
  bool Fail(std::size_t at, std::string reason) {
    error_->line = line_;
    // Characters, as the parser counts them: bytes that do not continue one.
    error_->column = 1 + static_cast<int>(std::count_if(
                             text_.begin() + static_cast<std::ptrdiff_t>(line_start_),
                             text_.begin() + static_cast<std::ptrdiff_t>(at), [](char b) {
                               return (static_cast<unsigned char>(b) & 0xC0) != 0x80;
                             }));
    error_->reason = std::move(reason);
    return false;
  }

  void NewLine(std::size_t at) {
    ++line_;
    line_start_ = at + 1;
    out_line_start_ = out_.size();
  }

  void NewKey() {
    in_key_ = true;
    parts_ = 1;
  }

  // Records that what is appended next takes `extra` characters more than
  // the one character of the original it stands for.
  void Widen(int extra) {
    const int column = static_cast<int>(out_.size() - out_line_start_) + 1;
    ready_->widened[line_].emplace_back(column, extra);
  }

  void AppendEscape(std::uint32_t code) {
    static const char kHex[] = "0123456789ABCDEF";
    const int digits = code > 0xFFFF ? 8 : 4;
    Widen(digits + 1);
    out_ += '\\';
    out_ += digits == 8 ? 'U' : 'u';
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out_ += kHex[(code >> shift) & 0xF];
  }

  // From the "#" at `*i` to the end of its line; each character other than
  // ASCII (or byte that is not UTF-8) becomes one "x".
  void Comment(std::size_t* i) {
    std::size_t k = *i;
    for (; k < text_.size() && text_[k] != '\n'; ++k) {
      if (!IsHigh(text_[k])) {
        out_ += text_[k];
        continue;
      }
      std::uint32_t code = 0;
      const std::size_t length = Utf8CharacterAt(text_.substr(k), &code);
      if (length > 1) k += length - 1;
      out_ += 'x';
    }
    *i = k - 1;
  }

  // The string that opens at `*i`, up to its closing quotes (or, unfinished,
  // to the end of its line or of the text); `*i` is left on its last byte.
  bool String(std::size_t* i) {
    const std::size_t start = *i;
    const char quote = text_[start];
    const bool basic = quote == '"';
    const std::string quotes(3, quote);
    const bool triple = text_.substr(start, 3) == quotes;
    const std::size_t open = triple ? 3 : 1;
    // Where its text ends and the string ends, and whether it holds a
    // character other than ASCII.
    std::size_t k = start + open;
    bool high = false;
    bool closed = false;
    for (; k < text_.size(); ++k) {
      const char c = text_[k];
      high = high || IsHigh(c);
      if (basic && c == '\\') {
        ++k;
        high = high || (k < text_.size() && IsHigh(text_[k]));
      } else if (c == '\n' && !triple) {
        break;
      } else if (c == quote && (!triple || text_.substr(k, 3) == quotes)) {
        closed = true;
        break;
      }
    }
    std::size_t text_end = std::min(k, text_.size());
    std::size_t end = text_end;
    if (closed) {
      end = text_end + open;
      // Up to two more quotes belong to a tripled string's text.
      for (int more = 0; triple && more < 2 && end < text_.size() && text_[end] == quote; ++more) {
        ++end;
        ++text_end;
      }
    }
    *i = end - 1;
    if (!high) {
      for (std::size_t b = start; b < end; ++b) {
        out_ += text_[b];
        if (text_[b] == '\n') NewLine(b);
      }
      return true;
    }
    // A literal string is written as the basic string of the same text.
    out_.append(open, '"');
    for (std::size_t b = start + open; b < text_end; ++b) {
      const char c = text_[b];
      if (c == '\n') {
        out_ += c;
        NewLine(b);
      } else if (basic && c == '\\') {
        out_ += c;
        if (++b >= text_end) break;
        if (IsHigh(text_[b])) return Fail(b - 1, "an escape sequence that TOML does not know");
        out_ += text_[b];
        if (text_[b] == '\n') NewLine(b);
      } else if (!basic && (c == '\\' || c == '"')) {
        Widen(1);
        out_ += '\\';
        out_ += c;
      } else if (IsHigh(c)) {
        std::uint32_t code = 0;
        const std::size_t length = Utf8CharacterAt(text_.substr(b), &code);
        if (length == 0) return Fail(b, "a string that is not UTF-8");
        AppendEscape(code);
        b += length - 1;
      } else {
        out_ += c;
      }
    }
    if (closed) out_.append(open, '"');
    return true;
  }

  // A byte of the text's structure at `i`: counts how deep it nests.
  bool Structure(std::size_t i) {
    const char c = text_[i];
    out_ += c;
    const std::size_t depth = open_.size() + static_cast<std::size_t>(outer_ + parts_);
    const std::string limit = std::to_string(kConfigurationNesting);
    if (c == '.' && in_key_) {
      ++parts_;
      if (depth + 1 > kConfigurationNesting) {
        return Fail(i, "a key of more than " + limit +
                           " levels (its dotted parts within the arrays and tables around it)");
      }
    } else if (c == '=' && in_key_) {
      in_key_ = false;
    } else if (c == '[' && in_key_ && open_.empty() && !in_header_) {
      in_header_ = true;  // "[table]" or "[[array of tables]]"
    } else if ((c == '[' || c == '{') && !in_key_) {
      if (depth + 1 > kConfigurationNesting) {
        return Fail(i, "values nested more than " + limit + " deep");
      }
      open_.emplace_back(c, parts_);
      outer_ += parts_;
      parts_ = 0;
      if (c == '{') NewKey();
    } else if ((c == ']' && !in_key_) || c == '}') {
      // A "}" also ends "{}" and a key left without a value.
      if (open_.empty()) return true;
      parts_ = open_.back().second;
      outer_ -= parts_;
      open_.pop_back();
      in_key_ = false;
    } else if (c == ',' && !open_.empty() && open_.back().first == '{') {
      NewKey();
    }
    return true;
  }

  std::string_view text_;
  std::string& out_;
  ConfigurationText* ready_;
  ConfigurationTextError* error_;
  int line_ = 1;
  std::size_t line_start_ = 0;
  std::size_t out_line_start_ = 0;
  // The arrays and inline tables open, innermost last, each with the parts
  // of the key it is the value of; the parts of those keys together; the
  // parts of the key being read, and whether a key is being read (at a
  // line's start, in a table header, after "{" or after a "," in an inline
  // table).
  std::vector<std::pair<char, int>> open_;
  int outer_ = 0;
  int parts_ = 1;
  bool in_key_ = true;
  bool in_header_ = false;
};

}  // namespace

int ConfigurationText::OriginalColumn(int line, int column) const {
  const auto it = widened.find(line);
  if (it == widened.end()) return column;
  int shift = 0;
  for (const auto& [start, extra] : it->second) {
    if (column <= start) break;
    shift += std::min(extra, column - start);
  }
  return column - shift;
}

bool PrepareConfigurationText(std::string_view text, ConfigurationText* ready,
                              ConfigurationTextError* error) {
  ready->ascii.clear();
  ready->ascii.reserve(text.size());
  ready->widened.clear();
  return Preparer(text, ready, error).Run();
}

}  // namespace prg2zarvo
