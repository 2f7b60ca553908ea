/*
 * Takes one line from redirected input a byte at a time, leaving what follows its line feed for
 * the next call.
 */
#include "platform/console.h"

namespace prg2zarvo {

bool ReadRedirectedReply(File& input, std::size_t limit, std::string& reply, Console& console) {
  bool got_any = false;
  for (;;) {
    char c;
    if (input.Read(&c, 1) != 1) break;
    got_any = true;
    if (c == '\n') break;
    // The extra place lets a carriage return after exactly `limit` characters be stored and then
    // removed.
    if (reply.size() < limit + 1) reply.push_back(c);
  }
  if (!got_any) return false;
  if (!reply.empty() && reply.back() == '\r') reply.pop_back();
  if (reply.size() > limit) reply.resize(limit);
  console.Write(reply);
  console.WriteLineBreak();
  return true;
}

}  // namespace prg2zarvo
