// The UTF-8 byte-order mark that modern editors put at the start of a file.
#ifndef PRG2ZARVO_BATCH_CORE_BYTE_ORDER_MARK_H_
#define PRG2ZARVO_BATCH_CORE_BYTE_ORDER_MARK_H_

#include <string_view>

namespace prg2zarvo {

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Whether TEXT begins with the mark.
inline bool StartsWithByteOrderMark(std::string_view text) {
  return text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark;
}

// TEXT without the mark at its start, if it has one.
inline std::string_view WithoutByteOrderMark(std::string_view text) {
  return StartsWithByteOrderMark(text) ? text.substr(kUtf8ByteOrderMark.size()) : text;
}

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CORE_BYTE_ORDER_MARK_H_
