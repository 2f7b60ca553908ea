// Reading the work items of an earlier JSON report, for --baseline.
#include "batch/report/baseline.h"

#include <gtest/gtest.h>

#include <string>

namespace prg2zarvo {
namespace {

// Runs ParseBaseline on report texts held in memory and checks the items it fills in and the texts
// it turns down. An item is keyed by file path and id together, and its value is true when its
// state is open.
TEST(Baseline, ReadsTheItemsOfEachFileOfAReport) {
  // The first message contains an escaped id of its own, ffffffffffffffff, which must not be taken
  // for the item's id.
  const std::string report =
      "{\n  \"tool\": {\"name\": \"prg2zarvo\"},\n  \"files\": [\n"
      "    {\"path\": \"app/A.prg\", \"errors\": [],\n"
      "     \"work_items\": [\n"
      "       {\"id\": \"00000000000000a1\", \"message\": \"{\\\"id\\\": "
      "\\\"ffffffffffffffff\\\"\","
      " \"state\": \"open\", \"line\": 3},\n"
      "       {\"id\": \"00000000000000a2\", \"message\": \"x\", \"state\": \"done\", \"line\": "
      "null}\n"
      "     ]},\n"
      "    {\"path\": \"app/\\\"B\\\".prg\", \"work_items\": [\n"
      "       {\"id\": \"00000000000000a1\", \"state\": \"done\"}]}\n"
      "  ]\n}\n";
  BaselineItems items;
  ASSERT_TRUE(ParseBaseline(report, &items));
  // Paths keep their JSON spelling, quotes and backslashes included. The id ending in a1 occurs in
  // both files and must give two entries, one open and one done.
  const BaselineItems expected = {
      {{"\"app/A.prg\"", "00000000000000a1"}, true},
      {{"\"app/A.prg\"", "00000000000000a2"}, false},
      {{"\"app/\\\"B\\\".prg\"", "00000000000000a1"}, false},
  };
  EXPECT_EQ(items, expected);
}

TEST(Baseline, RefusesWhatIsNoReport) {
  // The fourth and fifth texts are well-formed JSON, but a single item with the id XYZ or without
  // a state fails the whole parse.
  const char* const kTexts[] = {
      "",
      "[]",
      "{\"tool\": {}}",  // no files
      "{\"files\": [{\"path\": \"a.prg\", \"work_items\": [{\"id\": \"XYZ\", \"state\": "
      "\"open\"}]}]}",
      "{\"files\": [{\"path\": \"a.prg\", \"work_items\": [{\"id\": \"00000000000000a1\"}]}]}",
      "{\"files\": [{\"path\": \"a.prg",  // cut short
  };
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    BaselineItems items;
    EXPECT_FALSE(ParseBaseline(text, &items));
  }
  BaselineItems none;
  // An empty files list still counts as a report, unlike a missing one.
  EXPECT_TRUE(ParseBaseline("{\"files\": []}", &none));
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace prg2zarvo
