// The framing of the Language Server Protocol's base protocol: each message
// is a header of "Name: value" lines ended by an empty line, then as many
// bytes of content as its Content-Length says.
#ifndef PRG2ZARVO_LSP_MESSAGE_READER_H_
#define PRG2ZARVO_LSP_MESSAGE_READER_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace prg2zarvo {

// The most content one message may carry; a longer one is skipped unread.
inline constexpr std::size_t kMaxMessageBytes = 64 << 20;
// The most bytes a header may take.
inline constexpr std::size_t kMaxHeaderBytes = 8 << 10;

// Cuts a stream of bytes, given a piece at a time, into message contents.
// Knows nothing of JSON.
class MessageReader {
 public:
  enum class Event {
    kNone,     // more bytes are needed
    kMessage,  // content() holds one whole message
    kFault,    // a header could not be understood, or a message was too long:
               // fault() tells which; reading goes on after it
  };

  // Appends `bytes` to what is waiting to be read.
  void Add(std::string_view bytes);

  // The next event from the bytes added so far.
  Event Next();

  const std::string& content() const { return content_; }
  const std::string& fault() const { return fault_; }
  // True when bytes of a message not yet whole are waiting: the stream ending
  // now would cut a message short.
  bool InsideMessage() const;

 private:
  bool ReadHeader(std::size_t end);

  std::string buffer_;
  std::size_t start_ = 0;  // where unread bytes begin in buffer_
  // Once a header is read: the length of its content, and bytes of an
  // over-long content still to skip.
  bool have_header_ = false;
  std::size_t length_ = 0;
  std::size_t skip_ = 0;
  std::string content_;
  std::string fault_;
};

// `content` framed as one message.
std::string FrameMessage(std::string_view content);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_LSP_MESSAGE_READER_H_
