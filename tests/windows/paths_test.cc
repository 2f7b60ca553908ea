// Path arithmetic on Windows: a backslash separates components as "/"
// does, and a drive stays with the root.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <string>

#include "batch/report/report.h"

namespace prg2zarvo {
namespace {

TEST(WindowsPaths, BackslashesAndDrives) {
  const struct {
    std::string path;
    std::string directory;
    std::string name;
    std::string clean;
    std::string mirror;
  } kCases[] = {
      {"a\\b.prg", "a", "b.prg", "a/b.prg", "a/b.prg"},
      {"C:\\app\\MAIN.PRG", "C:\\app", "MAIN.PRG", "C:/app/MAIN.PRG", "app/MAIN.PRG"},
      {"C:/MAIN.prg", "C:/", "MAIN.prg", "C:/MAIN.prg", "MAIN.prg"},
      {"C:MAIN.prg", "C:", "MAIN.prg", "C:MAIN.prg", "MAIN.prg"},
      {"..\\up\\.\\x.prg", "..\\up\\.", "x.prg", "../up/x.prg", "up/x.prg"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DirectoryOf(c.path), c.directory);
    EXPECT_EQ(NameOf(c.path), c.name);
    EXPECT_EQ(CleanPath(c.path), c.clean);
    EXPECT_EQ(MirrorPath(c.path), c.mirror);
  }
  EXPECT_EQ(JoinPath("C:\\app\\", "x"), "C:\\app\\x");
  EXPECT_EQ(JoinPath("C:\\app", "x"), "C:\\app/x");
  EXPECT_EQ(SplitAtName("dir\\x.pgm"), (RootedPath{"dir", "x.pgm"}));
}

// A report names a file on a drive by a file URI that keeps the drive.
TEST(WindowsPaths, UrisOfPathsOnADrive) {
  EXPECT_EQ(PathToUri("C:/app/M\xC3\x84IN.prg"), "file:///C:/app/M%C3%84IN.prg");
  EXPECT_EQ(PathToUri("/app/x.prg"), "file:///app/x.prg");
  EXPECT_EQ(PathToUri("C:x.prg"), "C%3Ax.prg");
  EXPECT_EQ(PathToUri("app/x.prg"), "app/x.prg");
}

}  // namespace
}  // namespace prg2zarvo
