// Which orphaned output a new conversion continues, read through the
// state's disk: only an edited orphan whose base is kept and like enough,
// and never one whose output or base cannot be read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "batch/state/output_state.h"
#include "batch/state/rename_detection.h"
#include "state/content_hash.h"
#include "state/manifest.h"
#include "support/memory_disk.h"

namespace prg2zarvo {
namespace {

using test_support::MemoryDisk;

const RootedPath kOut{"out", ""};
// The new conversion, which the base of each orphan is compared with.
constexpr char kConverted[] = "? 1\n? 2\n? 3\n? 4\n";
constexpr char kLike[] = "? 1\n? 2\n? 3\nold\n";  // three of four lines shared
constexpr char kUnlike[] = "x\ny\nz\n? 4\n";      // one of four

// Also used for the new entry, since opening the state needs the same output fields.
SourceFile Orphan(const std::string& name) {
  SourceFile orphan;
  orphan.orphaned = true;
  orphan.output_directory = "out";
  orphan.output_place = kOut;
  orphan.output_name = name;
  orphan.output_path = "out/" + name;
  return orphan;
}

// The place of a kept base in the state of `out`, as the single string that the disk in memory is
// keyed by.
std::string BaseOf(const std::string& name) {
  return StatePath(kOut, kBasesFolderName).Below(name).Whole();
}

// Each case starts from the same disk and changes one thing. b.pgm is in the manifest throughout
// but has no output or base, so it can only be taken where a case writes both.
TEST(FindRenamedFrom, TakesTheEditedOrphanWhoseBaseIsMostLikeTheConversion) {
  struct Case {
    const char* name;
    std::function<void(MemoryDisk&)> arrange;  // over "a.pgm": edited, base kLike
    std::string found;                         // the orphan taken; "" for none
  };
  const Case cases[] = {
      {"edited, its base alike", nullptr, "a.pgm"},
      {"not edited since recorded", [](MemoryDisk& disk) { disk.Write("out/a.pgm", kLike); }, ""},
      {"its base unlike", [](MemoryDisk& disk) { disk.Write(BaseOf("a.pgm"), kUnlike); }, ""},
      {"no base kept",
       [](MemoryDisk& disk) {
         // The base was written, but reading it now fails as if it were not there.
         disk.read_errors[BaseOf("a.pgm")] = SystemError(ErrorKind::kNotFound);
       },
       ""},
      {"its output a link",
       [](MemoryDisk& disk) {
         disk.read_errors["out/a.pgm"] = SystemError(ErrorKind::kSymbolicLink);
       },
       ""},
      {"another more alike",
       [](MemoryDisk& disk) {
         // "mine" does not match the recorded hash, so b.pgm is edited. Its base equals the
         // conversion, which beats the three lines in four of a.pgm.
         disk.Write("out/b.pgm", "mine\n");
         disk.Write(BaseOf("b.pgm"), kConverted);
       },
       "b.pgm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk;
    Manifest manifest;
    // The recorded hashes are those of the bases, so an output with any other content counts as
    // edited.
    manifest.Record("a.pgm", HashBytes(kLike));
    manifest.Record("b.pgm", HashBytes(kConverted));
    disk.Write(StatePath(kOut, kManifestName).Whole(), manifest.Serialize());
    disk.Write("out/a.pgm", "? 1\n? 2 edited\n? 3\nold\n");
    disk.Write(BaseOf("a.pgm"), kLike);
    // Runs after the defaults are written, so that it can overwrite them, and before the state is
    // opened.
    if (c.arrange) c.arrange(disk);
    OutputStates states(disk);
    bool refused = false;
    const std::vector<SourceFile> orphans = {Orphan("a.pgm"), Orphan("b.pgm")};
    // The new output lies in the same directory as both orphans, so opening the state for it alone
    // covers them.
    SourceFile entry = Orphan("new.pgm");
    ASSERT_TRUE(states.Open({&entry, 1}, false, LockWait::kDoNotWait, &refused).empty());
    const std::optional<RenamedFrom> from = FindRenamedFrom(kConverted, orphans, states);
    if (c.found.empty()) {
      EXPECT_FALSE(from.has_value());
      continue;
    }
    ASSERT_TRUE(from.has_value());
    EXPECT_EQ(from->orphan->output_name, c.found);
    // The result must carry the texts of the orphan taken, not those of the other candidate.
    EXPECT_EQ(from->edited, disk.Read("out/" + c.found));
    EXPECT_EQ(from->base, disk.Read(BaseOf(c.found)));
  }
}

}  // namespace
}  // namespace prg2zarvo
