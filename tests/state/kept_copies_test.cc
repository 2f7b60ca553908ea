// Whether an output was edited since it was recorded, and the numbered copy
// kept of one before it is replaced, against a disk in memory.
#include <gtest/gtest.h>

#include <string>

#include "state/content_hash.h"
#include "state/edited_output.h"
#include "state/kept_copies.h"
#include "state/manifest.h"
#include "support/memory_disk.h"

namespace prg2zarvo {
namespace {

using test_support::MemoryDisk;

const RootedPath kOutput{"out", "a.pgm"};
// The same file as kOutput, spelled as one string for the disk calls that take a whole path; the
// two must change together.
constexpr char kOutputPath[] = "out/a.pgm";

std::string ManifestPath() { return StatePath(kOutput.Parent(), kManifestName).Whole(); }
std::string BasePath() {
  return StatePath(kOutput.Parent(), kBasesFolderName).Below("a.pgm").Whole();
}

// A disk where prg2zarvo wrote "written\n" to the output, recorded it and
// kept it as its base.
void Written(MemoryDisk& disk) {
  // The recorded hash, the base and the output all come from the same bytes, so a case departs
  // from this agreement only by what it changes itself.
  Manifest manifest;
  manifest.Record("a.pgm", HashBytes("written\n"));
  disk.Write(ManifestPath(), manifest.Serialize());
  disk.Write(BasePath(), "written\n");
  disk.Write(kOutputPath, "written\n");
}

// An edit is reported only when a record can be read and the output matches neither the recorded
// hash nor the base. A missing output, record or manifest, or an unreadable manifest, gives false.
TEST(EditedSinceRecorded, OnlyAnOutputThatDiffersFromItsRecordAndItsBase) {
  struct Case {
    const char* name;
    void (*change)(MemoryDisk&);
    bool edited;
  };
  const Case cases[] = {
      {"as written", [](MemoryDisk&) {}, false},
      {"edited", [](MemoryDisk& disk) { disk.Write(kOutputPath, "mine\n"); }, true},
      {"edited, no base kept",
       [](MemoryDisk& disk) {
         // With the base gone, the mismatch with the recorded hash is enough to count as an edit.
         disk.Write(kOutputPath, "mine\n");
         disk.Remove(RootedPath{"", BasePath()});
       },
       true},
      // Put in place with its base by a run stopped before it saved the
      // manifest: the run's own output.
      {"replaced with its base",
       [](MemoryDisk& disk) {
         // The manifest still holds the hash of "written\n", so only the match between output and
         // base keeps this from counting as an edit.
         disk.Write(kOutputPath, "newer\n");
         disk.Write(BasePath(), "newer\n");
       },
       false},
      {"no record",
       [](MemoryDisk& disk) {
         // The manifest stays readable but names no output. The base still differs from "mine\n",
         // yet without a record that difference does not count.
         disk.Write(ManifestPath(), Manifest().Serialize());
         disk.Write(kOutputPath, "mine\n");
       },
       false},
      {"no state",
       [](MemoryDisk& disk) {
         disk.Remove(RootedPath{"", ManifestPath()});
         disk.Write(kOutputPath, "mine\n");
       },
       false},
      {"a state that cannot be read",
       [](MemoryDisk& disk) {
         disk.read_errors[ManifestPath()] = SystemError(ErrorKind::kAccessDenied);
         disk.Write(kOutputPath, "mine\n");
       },
       false},
      {"no output", [](MemoryDisk& disk) { disk.Remove(kOutput); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk;
    Written(disk);
    c.change(disk);
    EXPECT_EQ(EditedSinceRecorded(disk, kOutput), c.edited);
  }
}

TEST(KeepNumberedCopy, TheEditIsCopiedToTheNextFreeNumber) {
  struct Case {
    const char* name;
    std::vector<std::string> copies;  // kept before
    std::string appears;              // kept by another process meanwhile
    std::string kept;
  };
  // Numbering goes on from the highest copy of the same output: with 2 and 7 present the next is
  // 8, the gaps stay unfilled, and the 9 of b.pgm is ignored.
  const Case cases[] = {
      {"the first", {}, "", "a.pgm.~1~"},
      {"after the highest", {"a.pgm.~2~", "a.pgm.~7~", "b.pgm.~9~"}, "", "a.pgm.~8~"},
      {"another takes the number first", {}, "a.pgm.~1~", "a.pgm.~2~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk;
    Written(disk);
    disk.Write(kOutputPath, "mine\n");
    for (const std::string& copy : c.copies) disk.Write("out/" + copy, "earlier\n");
    if (!c.appears.empty()) {
      // The rival copy appears just before the rename to that name, after the number was picked as
      // free. The rename must then not overwrite it, and the next number is tried.
      disk.before_rename = [&disk, path = "out/" + c.appears](const std::string& to) {
        if (to == path && disk.Read(path) == "<none>") disk.Write(path, "theirs\n");
      };
    }
    std::string kept;
    // A returned error that tests false means success.
    ASSERT_FALSE(KeepNumberedCopy(disk, kOutput, &kept));
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(disk.Read("out/" + c.kept), "mine\n");
    EXPECT_EQ(disk.Info("out/" + c.kept).permissions, 0644u);
    EXPECT_EQ(disk.Read(kOutputPath), "mine\n");
    for (const std::string& copy : c.copies) EXPECT_EQ(disk.Read("out/" + copy), "earlier\n");
    if (!c.appears.empty()) {
      EXPECT_EQ(disk.Read("out/" + c.appears), "theirs\n");
    }
  }
}

TEST(KeepNumberedCopy, NothingIsKeptWhenTheCopyCannotBeMade) {
  const std::string full = ErrorText(SystemError(ErrorKind::kDiskFull));
  MemoryDisk disk;
  Written(disk);
  // Two bytes cannot hold the eight of "written\n", so the copy fails; no partial file may be left
  // under the numbered name.
  disk.room = 2;
  std::string kept;
  EXPECT_EQ(ErrorText(KeepNumberedCopy(disk, kOutput, &kept)), full);
  EXPECT_EQ(disk.Read("out/a.pgm.~1~"), "<none>");
  EXPECT_EQ(disk.Read(kOutputPath), "written\n");

  disk.room = static_cast<std::size_t>(-1);
  // The number after 100000 is refused with an error, and kept stays empty after both failures.
  disk.Write("out/a.pgm.~100000~", "earlier\n");
  EXPECT_EQ(KeepNumberedCopy(disk, kOutput, &kept).kind(), ErrorKind::kTooManyFiles);
  EXPECT_TRUE(kept.empty());
}

}  // namespace
}  // namespace prg2zarvo
