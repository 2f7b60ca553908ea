#include "lsp/message_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace prg2zarvo {
namespace {

// What the reader makes of `bytes` given a byte at a time and all at once:
// each message's content, or "FAULT" for a fault.
std::vector<std::string> Events(const std::string& bytes, bool bytewise) {
  MessageReader reader;
  std::vector<std::string> events;
  auto drain = [&] {
    for (;;) {
      const MessageReader::Event event = reader.Next();
      if (event == MessageReader::Event::kNone) return;
      events.push_back(event == MessageReader::Event::kMessage ? reader.content() : "FAULT");
    }
  };
  if (bytewise) {
    for (const char c : bytes) {
      reader.Add(std::string(1, c));
      drain();
    }
  } else {
    reader.Add(bytes);
    drain();
  }
  return events;
}

TEST(MessageReader, CutsTheStreamIntoMessagesHoweverItArrives) {
  struct Case {
    std::string bytes;
    std::vector<std::string> events;
  } cases[] = {
      {"Content-Length: 2\r\n\r\n{}", {"{}"}},
      {"Content-Length: 2\r\n\r\n{}Content-Length: 4\r\n\r\nnull", {"{}", "null"}},
      // Other header fields are read past; the name's case does not matter.
      {"Content-Type: application/vscode-jsonrpc; charset=utf-8\r\ncontent-length:  3 \r\n\r\n[1]",
       {"[1]"}},
      {"Content-Length: 0\r\n\r\n", {""}},
      // A header that cannot be understood is a fault, and reading goes on.
      {"Content-Length: x2\r\n\r\nContent-Length: 2\r\n\r\n{}", {"FAULT", "{}"}},
      {"Content-Type: a\r\n\r\nContent-Length: 2\r\n\r\n{}", {"FAULT", "{}"}},
      {"no colon here\r\n\r\nContent-Length: 1\r\n\r\n1", {"FAULT", "1"}},
      {"Content-Length: 99999999999999\r\n\r\n", {"FAULT"}},
      // Bytes of a message still to come give no event.
      {"Content-Length: 5\r\n\r\n{}", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Events(c.bytes, false), c.events) << c.bytes;
    EXPECT_EQ(Events(c.bytes, true), c.events) << c.bytes;
  }
}

TEST(MessageReader, SkipsAMessageTooLongUnkeptAndReadsTheNext) {
  MessageReader reader;
  const std::size_t length = kMaxMessageBytes + 10;
  reader.Add("Content-Length: " + std::to_string(length) + "\r\n\r\n");
  EXPECT_EQ(reader.Next(), MessageReader::Event::kFault);
  EXPECT_NE(reader.fault().find("more than"), std::string::npos);
  const std::string piece(1 << 20, 'x');
  for (std::size_t given = 0; given < length;) {
    const std::size_t n = std::min(piece.size(), length - given);
    reader.Add(std::string_view(piece).substr(0, n));
    given += n;
    EXPECT_EQ(reader.Next(), MessageReader::Event::kNone);
  }
  reader.Add("Content-Length: 1\r\n\r\n7");
  ASSERT_EQ(reader.Next(), MessageReader::Event::kMessage);
  EXPECT_EQ(reader.content(), "7");
  EXPECT_FALSE(reader.InsideMessage());
}

TEST(MessageReader, AnEndlessHeaderIsAFaultNotAGrowingBuffer) {
  MessageReader reader;
  reader.Add(std::string(kMaxHeaderBytes + 1, 'a'));
  EXPECT_EQ(reader.Next(), MessageReader::Event::kFault);
  reader.Add("\r\n\r\nContent-Length: 1\r\n\r\n5");
  EXPECT_EQ(reader.Next(), MessageReader::Event::kFault);  // the rest of the long header
  ASSERT_EQ(reader.Next(), MessageReader::Event::kMessage);
  EXPECT_EQ(reader.content(), "5");
}

TEST(MessageReader, FramesWhatItReads) {
  MessageReader reader;
  reader.Add(FrameMessage("{\"a\":\"\xC3\xA9\"}"));
  ASSERT_EQ(reader.Next(), MessageReader::Event::kMessage);
  EXPECT_EQ(reader.content(), "{\"a\":\"\xC3\xA9\"}");
}

}  // namespace
}  // namespace prg2zarvo
