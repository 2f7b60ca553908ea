// The cleaning of the reply to the base-name prompt. Besides crashes and
// sanitizer reports it checks properties that follow from how a reply is
// cleaned:
// - separators (blanks, tabs, line feeds) ahead of a reply change nothing,
//   and a reply of separators only gives the empty name;
// - a name in double quotes holds no double quote, and no accepted name
//   begins with one;
// - a reply that does not begin with a double quote and holds a comma is
//   refused; an accepted name without quotes holds no comma, begins with no
//   separator and ends in no blank, and cleaning it again gives it back;
// - an accepted name without double quotes, put in double quotes, gives the
//   same name again, also with separators around the quotes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "interactive/dialogue.h"

namespace prg2zarvo {
namespace {

void Check(bool condition, const char* what, std::string_view reply) {
  if (condition) return;
  std::fprintf(stderr, "reply_fuzzer: %s; reply of %zu bytes\n", what, reply.size());
  std::abort();
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

void CheckReply(std::string_view reply) {
  const std::optional<std::string> name = CleanReply(reply);

  std::size_t first = 0;
  while (first < reply.size() && IsSeparator(reply[first])) ++first;
  const bool quoted = first < reply.size() && reply[first] == '"';

  if (first == reply.size()) Check(name && name->empty(), "separators only, not empty", reply);
  for (std::string_view prefix : {" ", "\t", "\n", " \t\n"}) {
    const std::optional<std::string> again = CleanReply(std::string(prefix) += reply);
    Check(again == name, "leading separators changed the result", reply);
  }

  if (quoted) {
    const std::size_t close = reply.find('"', first + 1);
    if (close == std::string_view::npos) {
      Check(name.has_value(), "unclosed quoted name refused", reply);
    }
    if (name) {
      Check(name->find('"') == std::string::npos, "quoted name holds a double quote", reply);
      const std::size_t end = close == std::string_view::npos ? reply.size() : close;
      Check(*name == reply.substr(first + 1, end - first - 1), "quoted name not the quoted text",
            reply);
    }
  } else {
    if (reply.find(',') != std::string_view::npos) {
      Check(!name.has_value(), "comma outside quotes accepted", reply);
    }
    if (name && !name->empty()) {
      Check(!IsSeparator(name->front()), "name begins with a separator", reply);
      Check(name->back() != ' ', "name ends in a blank", reply);
      Check(CleanReply(*name) == name, "cleaning a name again changed it", reply);
    }
  }

  if (!name) return;
  Check(name->empty() || name->front() != '"', "name begins with a double quote", reply);
  if (name->find('"') == std::string::npos) {
    for (const char* around : {"", " ", "\t\n "}) {
      std::string requoted = std::string(around) + '"' + *name + '"' + around;
      Check(CleanReply(requoted) == name, "quoted name cleaned to another name", reply);
    }
  }
}

}  // namespace
}  // namespace prg2zarvo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  prg2zarvo::CheckReply(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
