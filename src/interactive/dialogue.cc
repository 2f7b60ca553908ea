/*
 * Gets a base name from the console: AskBaseName prompts and reads in a loop, and CleanReply
 * decides whether a reply is accepted or asked for again.
 */
#include "interactive/dialogue.h"

#include "platform/console.h"
#include "text/text.h"

namespace prg2zarvo {

namespace {
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }
}  // namespace

std::optional<std::string> CleanReply(std::string_view reply) {
  std::size_t i = 0;
  while (i < reply.size() && IsSeparator(reply[i])) ++i;
  std::string name;
  if (i < reply.size() && reply[i] == '"') {
    const std::size_t start = i + 1;
    const std::size_t close = reply.find('"', start);
    if (close == std::string_view::npos) {
      // With no closing quote the rest of the reply is the name, trailing blanks included.
      name.assign(reply.substr(start));
      i = reply.size();
    } else {
      name.assign(reply.substr(start, close - start));
      i = close + 1;
    }
  } else {
    const std::size_t comma = reply.find(',', i);
    const std::size_t stop = comma == std::string_view::npos ? reply.size() : comma;
    name.assign(TrimRight(reply.substr(i, stop - i)));
    i = stop;
  }
  // An unquoted name stops at its comma, which is no separator, so "a,b" is refused here.
  for (; i < reply.size(); ++i) {
    if (!IsSeparator(reply[i])) return std::nullopt;
  }
  // An empty or blank reply gets here with an empty name, which counts as accepted.
  return name;
}

std::optional<std::string> AskBaseName(Console& console) {
  std::string reply;
  for (;;) {
    console.Write(kPrompt);
    if (!console.ReadReply(kReplyLimit, reply)) return std::nullopt;
    std::optional<std::string> name = CleanReply(reply);
    if (name) return name;
    console.Write(kRedoFromStart);
    console.WriteLineBreak();
  }
}

}  // namespace prg2zarvo
