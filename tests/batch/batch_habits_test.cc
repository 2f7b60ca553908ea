// End-to-end tests of the batch front end on sources as editors and old
// habits leave them: relations without operands, tab indents, byte-order
// marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/scratch_directory.h"
#include "support/summary.h"

namespace prg2zarvo {
namespace {

using test_support::Contents;
using test_support::RunPrg2zarvo;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::WithoutSummary;
using test_support::WriteTree;

// A relation whose operands are only a comment becomes a link form that
// names nothing; its bytes stay as the rules make them, and it is reported
// as a relation without operands.
TEST(BatchHabits, RelationWithOnlyACommentIsReported) {
  ScratchDirectory scratch;
  const std::string source =
      "SET RELATION TO // rev2\r\n"
      "  SET RELATION TO && later\r\n"
      "SET RELATION TO custno INTO cust // rev2\r\n";
  WriteTree(scratch.Path("REL.prg"), source);
  const RunResult run = RunPrg2zarvo({"-v", "REL.prg"}, scratch.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(Contents(scratch.Path("REL.pgm")),
            "LINK TO  BY // rev2\r\n"
            "  LINK TO  BY && later\r\n"
            "LINK TO  cust // rev2 BY custno\r\n");
  EXPECT_EQ(WithoutSummary(run.err),
            "REL.prg:1:1: warning: SET RELATION TO without operands: LINK TO left to finish "
            "[link-operands]\n"
            "REL.prg:2:3: warning: SET RELATION TO without operands: LINK TO left to finish "
            "[link-operands]\n");
}

}  // namespace
}  // namespace prg2zarvo
