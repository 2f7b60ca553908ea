#include "batch/state/merge_text.h"

#include <optional>

#include "batch/core/byte_order_mark.h"
#include "batch/core/code_page.h"
#include "platform/code_page_decoder.h"
#include "platform/code_page_encoder.h"

namespace prg2zarvo {

namespace {

constexpr std::string_view kDos = "\r\n";
constexpr std::string_view kLineFeed = "\n";

// What a text is made of, apart from its lines.
struct Form {
  bool mark = false;
  // The line end most of its lines have; none when no line has one.
  std::optional<std::string_view> line_end;
  // Every line end is `line_end`.
  bool uniform = true;
  // The last line has a line end (a text with no lines has none).
  bool final_line_end = false;
};

Form FormOf(std::string_view text) {
  Form form;
  form.mark = StartsWithByteOrderMark(text);
  const LineEndCounts counts = CountLineEnds(text);
  if (counts.dos + counts.line_feed > 0) {
    form.line_end = counts.dos >= counts.line_feed ? kDos : kLineFeed;
    form.uniform = counts.dos == 0 || counts.line_feed == 0;
  }
  form.final_line_end = !text.empty() && text.back() == '\n';
  return form;
}

// What a merge gives for one property, from the base's, the edit's and the
// conversion's: the edit's when it changed it, else the conversion's.
template <typename T>
T Merged(const T& base, const T& edited, const T& converted) {
  return edited != base ? edited : converted;
}

// TEXT, without its mark, with `line_end` for each line end and a final line
// end or none, as `final_line_end` says.
std::string Normalised(std::string_view text, std::string_view line_end, bool final_line_end) {
  std::string out = WithLineEnds(WithoutByteOrderMark(text), line_end);
  const bool has_final = !out.empty() && out.back() == '\n';
  if (final_line_end && !has_final && !out.empty()) {
    out += line_end;
  } else if (!final_line_end && has_final) {
    out.resize(out.size() - line_end.size());
  }
  return out;
}

}  // namespace

LineEndCounts CountLineEnds(std::string_view text) {
  LineEndCounts counts;
  for (std::size_t at = text.find('\n'); at != std::string_view::npos;
       at = text.find('\n', at + 1)) {
    if (at > 0 && text[at - 1] == '\r') {
      ++counts.dos;
    } else {
      ++counts.line_feed;
    }
  }
  return counts;
}

std::string WithLineEnds(std::string_view text, std::string_view line_end) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  std::size_t from = 0;
  for (std::size_t at = text.find('\n'); at != std::string_view::npos;
       at = text.find('\n', at + 1)) {
    const std::size_t end = at > from && text[at - 1] == '\r' ? at - 1 : at;
    out.append(text, from, end - from);
    out += line_end;
    from = at + 1;
  }
  out.append(text, from, std::string_view::npos);
  return out;
}

namespace {

// The merge of texts in one encoding.
MergeOutcome MergeInOneEncoding(std::string_view base, std::string_view edited,
                                std::string_view converted, const MergeLabels& labels,
                                ConflictStyle style) {
  const Form base_form = FormOf(base);
  const Form edited_form = FormOf(edited);
  const Form converted_form = FormOf(converted);
  // The three are merged with the base's line ends and its final line end
  // (the conversion's, or else the edit's, when the base has no line end).
  const std::string_view line_end =
      base_form.line_end ? *base_form.line_end
                         : converted_form.line_end.value_or(edited_form.line_end.value_or(kDos));
  const bool final_line_end = base_form.final_line_end;
  MergeOutcome outcome = MergeThreeWays(
      Normalised(base, line_end, final_line_end), Normalised(edited, line_end, final_line_end),
      Normalised(converted, line_end, final_line_end), labels, style);
  if (!outcome.merged) return outcome;

  // Line ends the edit left mixed come back as most of its lines have them.
  const std::string_view merged_line_end =
      edited_form.line_end && (!edited_form.uniform || *edited_form.line_end != line_end)
          ? *edited_form.line_end
          : converted_form.line_end.value_or(line_end);
  if (merged_line_end != line_end) outcome.text = WithLineEnds(outcome.text, merged_line_end);
  // Conflict markers stand on lines of their own: the last line keeps its
  // end in a conflict.
  const bool merged_final =
      Merged(base_form.final_line_end, edited_form.final_line_end, converted_form.final_line_end);
  std::string& text = outcome.text;
  const bool has_final = !text.empty() && text.back() == '\n';
  if (merged_final && !has_final && !text.empty()) {
    text += merged_line_end;
  } else if (!merged_final && has_final && outcome.clean) {
    text.resize(text.size() - (text.size() > 1 && text[text.size() - 2] == '\r' ? 2 : 1));
  }
  if (Merged(base_form.mark, edited_form.mark, converted_form.mark)) {
    text.insert(0, kUtf8ByteOrderMark);
  }
  return outcome;
}

// What a text's bytes say of its encoding.
enum class Encoding {
  kAscii,     // nothing past ASCII: any of them
  kUtf8,      // UTF-8 (a byte-order mark, or characters past ASCII in it)
  kCodePage,  // bytes that are no UTF-8: a code page's
};

Encoding EncodingOf(std::string_view text) {
  if (StartsWithByteOrderMark(text)) return Encoding::kUtf8;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return IsValidUtf8(text) ? Encoding::kUtf8 : Encoding::kCodePage;
    }
  }
  return Encoding::kAscii;
}

// The line of `text` that the byte at `at` stands in, from 1.
long LineAt(std::string_view text, std::size_t at) {
  long line = 1;
  for (std::size_t i = 0; i < at && i < text.size(); ++i) line += text[i] == '\n';
  return line;
}

// `text` decoded from `code_page` into `*utf8`; false, with `*error`, when
// a byte of it is no character of the code page.
bool Decode(std::string_view text, const std::string& code_page, const char* what,
            std::string* utf8, std::string* error) {
  CodePageDecoder decoder(code_page);
  CodePageDecoder::Stop stop;
  const std::size_t decoded = decoder.DecodeSome(text, *utf8, &stop);
  if (decoded == text.size()) return true;
  *error = std::string(what) + " holds a byte that is no character of " + code_page + " (line " +
           std::to_string(LineAt(text, decoded)) + ")";
  return false;
}

}  // namespace

MergeOutcome MergeEditedText(std::string_view base, std::string_view edited,
                             std::string_view converted, const MergeLabels& labels,
                             ConflictStyle style, std::string_view code_page) {
  const Encoding encodings[3] = {EncodingOf(base), EncodingOf(edited), EncodingOf(converted)};
  bool utf8 = false;
  bool other = false;
  for (const Encoding encoding : encodings) {
    utf8 = utf8 || encoding == Encoding::kUtf8;
    other = other || encoding == Encoding::kCodePage;
  }
  if (!utf8 || !other) return MergeInOneEncoding(base, edited, converted, labels, style);

  MergeOutcome refused;
  const bool edited_utf8 = encodings[1] == Encoding::kUtf8 ||
                           (encodings[1] == Encoding::kAscii && encodings[2] == Encoding::kUtf8);
  const std::string between =
      edited_utf8 ? "the edited file is in UTF-8 and the text prg2zarvo wrote is not"
                  : "the text prg2zarvo writes is in UTF-8 and the edited file is not";
  const std::string name(code_page);
  if (name.empty() || !CodePageDecoder(name).available()) {
    refused.error = between +
                    ", and the code page of its source is not known: --encoding "
                    "or encoding in prg2zarvo.toml names it";
    return refused;
  }
  // Each text in UTF-8.
  const char* const kWhat[3] = {"its base", "the edited file", "the new conversion"};
  const std::string_view texts[3] = {base, edited, converted};
  std::string decoded[3];
  for (int i = 0; i < 3; ++i) {
    if (encodings[i] != Encoding::kCodePage) {
      decoded[i] = std::string(texts[i]);
    } else if (!Decode(texts[i], name, kWhat[i], &decoded[i], &refused.error)) {
      refused.error = between + ", and " + refused.error;
      return refused;
    }
  }
  MergeOutcome outcome = MergeInOneEncoding(decoded[0], decoded[1], decoded[2], labels, style);
  if (!outcome.merged || edited_utf8) return outcome;

  // Back to the code page the edited file is in, exactly.
  CodePageEncoder encoder(name);
  std::string encoded;
  const std::size_t done = encoder.EncodeSome(outcome.text, encoded);
  if (done != outcome.text.size()) {
    refused.error = "the merged text holds a character that " + name + ", the edited file's " +
                    "code page, has not (line " + std::to_string(LineAt(outcome.text, done)) + ")";
    return refused;
  }
  std::string back;
  if (!Decode(encoded, name, "the merged text", &back, &refused.error) || back != outcome.text) {
    refused.error = "the merged text does not come back the same from " + name;
    return refused;
  }
  outcome.text = std::move(encoded);
  return outcome;
}

}  // namespace prg2zarvo
