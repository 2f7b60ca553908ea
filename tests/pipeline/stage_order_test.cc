// The order in which the stages act on one source line, and the order in
// which its output lines come out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/converter.h"
#include "support/sinks.h"

namespace prg2zarvo {
namespace {

using test_support::CollectingSink;

struct Case {
  const char* line;
  std::vector<std::string> written;
};

TEST(StageOrder, PictureWarningFirstThenLinesAheadThenStatement) {
  const Case cases[] = {
      // EOF() is rewritten before the template is split, the template before
      // the indent is taken off, and the statement row sees the rebuilt line.
      {"    CLOSE DATABASES && PICTURE 'L' eof()",
       {"    *!!! Zarvo Can Use An Option Expression For Logicals | picture warning "
        "picture-logical ahead",
        "    CLOSE DATABASES && PICTURE 'u' OPTION 't\"Yes\"f\"No\"' EOT() | «CLOSE DATABASES» "
        "statement "
        "ahead",
        "    SET DATABASE TO database | «CLOSE DATABASES» statement output"}},
      {"  menu to choice picture '@!' + iif(x, 1, 2)",
       {"  *!!! You Need To Translate Picture Functions Manually | picture warning "
        "picture-function ahead",
        "  READ | «MENU TO » statement ahead",
        "  choice PICTURE '@!' + IF(x, 1, 2) = READGET() | «MENU TO » statement output"}},
      // The warning stays even though the statement itself is suppressed.
      {"      SET DELETED ON PICTURE 'Y'",
       {"      *!!! Zarvo Can Use A Yes/No Option Expression For Logicals | picture "
        "warning picture-yes-no ahead"}},
      // REPLICATE( is rewritten before the SET COLOR TO row reads the line.
      {" SET COLOR TO W/B && REPLICATE('*', 3)",
       {" SET COLOR 3 TO 7 + 1*16 && W/B && '*' * 3 | «SET COLOR TO» statement output"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CollectingSink sink;
    Converter converter(sink);
    converter.ConvertLine(c.line);
    EXPECT_EQ(sink.TakeLinesWithOrigins(), c.written);
  }
}

}  // namespace
}  // namespace prg2zarvo
