// Saving the manifests of a run, against a disk in memory: a manifest is
// replaced whole or not at all, and the records are never left only in a
// place that is then removed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "batch/state/manifest_writer.h"
#include "state/manifest.h"
#include "state/state_ignore_file.h"
#include "support/memory_disk.h"

namespace prg2zarvo {
namespace {

using test_support::MemoryDisk;

const RootedPath kA{"a", ""};
const RootedPath kB{"b", ""};

std::string ManifestOf(const RootedPath& directory) {
  return StatePath(directory, kManifestName).Whole();
}
std::string IgnoreFileOf(const RootedPath& directory) {
  return StatePath(directory, kStateIgnoreFileName).Whole();
}
// Built from kA, so it must stay below it: constants of one file are initialised in the order they
// stand.
const std::string kOlderOfA = kA.Below(std::string(kOlderManifestName)).Whole();

// Each case starts from a fresh disk where A has a manifest and an older one and B has only a
// manifest, arms at most one fault, saves both and compares the errors and the files left behind.
// The older file of A may go only when A's new manifest is in place and the flush after the
// renames has succeeded.
TEST(SaveManifests, AManifestIsReplacedWholeAndItsOlderPlaceGoesOnlyOnceItIsSafe) {
  Manifest new_a;
  new_a.Record("x.pgm", 1);
  Manifest new_b;
  new_b.Record("y.pgm", 2);
  const std::string a_text = new_a.Serialize();
  const std::string b_text = new_b.Serialize();
  const std::string full = ErrorText(SystemError(ErrorKind::kDiskFull));
  const std::string denied = ErrorText(SystemError(ErrorKind::kAccessDenied));
  const std::string broken = ErrorText(SystemError(ErrorKind::kInputOutput));
  struct Case {
    const char* name;
    // Null for the case without a fault; the loop tests it first, as calling an empty
    // std::function throws.
    std::function<void(MemoryDisk&)> fault;
    // What the run says, each line's end: "PATH: reason".
    std::vector<std::string> errors;
    bool a_saved;
    bool b_saved;
    bool older_removed;
    // Whether B's ignore file is there at the end; A does not ask for one.
    bool ignore_file;
  };
  // In the third case the room equals the size of A's text, so A's manifest fits exactly and
  // nothing is left for B's: A is saved and loses its older file, while B keeps "old b".
  const Case cases[] = {
      {"nothing fails", nullptr, {}, true, true, true, true},
      {"the disk is full before any is written",
       [](MemoryDisk& disk) { disk.room = 0; },
       {"a/.prg2zarvo/manifest: " + full, "b/.prg2zarvo/manifest: " + full},
       false,
       false,
       false,
       false},
      {"the disk fills up after the first",
       [&](MemoryDisk& disk) { disk.room = a_text.size(); },
       {"b/.prg2zarvo/manifest: " + full},
       true,
       false,
       true,
       false},
      {"the flush before the renames fails",
       [](MemoryDisk& disk) { disk.sync_error = SystemError(ErrorKind::kInputOutput); },
       {"a/.prg2zarvo/manifest: " + broken, "b/.prg2zarvo/manifest: " + broken},
       false,
       false,
       false,
       false},
      // The records are safe only in the older place: it stays.
      {"a rename fails",
       [](MemoryDisk& disk) {
         // Keyed by A's final path, so B's rename still goes through and B gets its ignore file.
         disk.rename_errors[ManifestOf(kA)] = SystemError(ErrorKind::kAccessDenied);
       },
       {"a/.prg2zarvo/manifest: " + denied},
       false,
       true,
       false,
       true},
      {"the flush of the renames fails",
       [](MemoryDisk& disk) {
         // The error is armed only when the first rename begins, so the flush of the staged files
         // has already succeeded and the next one fails. Hence both manifests read as new, yet
         // both are reported and the older file stays.
         disk.before_rename = [&disk](const std::string&) {
           disk.sync_error = SystemError(ErrorKind::kInputOutput);
         };
       },
       {"a/.prg2zarvo/manifest: " + broken, "b/.prg2zarvo/manifest: " + broken},
       true,
       true,
       false,
       true},
      // The records matter more than the file that hides them from git.
      {"the ignore file cannot be renamed",
       [](MemoryDisk& disk) {
         disk.rename_errors[IgnoreFileOf(kB)] = SystemError(ErrorKind::kAccessDenied);
       },
       {"b/.prg2zarvo/.gitignore: " + denied},
       true,
       true,
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk;
    disk.Write(ManifestOf(kA), "old a\n");
    disk.Write(kOlderOfA, "older a\n");
    disk.Write(ManifestOf(kB), "old b\n");
    // Armed after the starting files are written, so that it strikes the save alone.
    if (c.fault) c.fault(disk);
    const std::vector<ManifestToSave> manifests = {
        {kA, "a", &new_a, /*older=*/true, /*add_ignore_file=*/false},
        {kB, "b", &new_b, /*older=*/false, /*add_ignore_file=*/true},
    };
    const std::vector<std::string> errors = SaveManifests(manifests, 0644, disk);
    // Stops the case on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(errors.size(), c.errors.size());
    for (std::size_t i = 0; i < errors.size(); ++i) {
      EXPECT_NE(errors[i].find(c.errors[i]), std::string::npos) << errors[i];
    }
    EXPECT_EQ(disk.Read(ManifestOf(kA)), c.a_saved ? a_text : "old a\n");
    EXPECT_EQ(disk.Read(ManifestOf(kB)), c.b_saved ? b_text : "old b\n");
    EXPECT_EQ(disk.Read(kOlderOfA), c.older_removed ? "<none>" : "older a\n");
    EXPECT_EQ(disk.Read(IgnoreFileOf(kB)),
              c.ignore_file ? std::string(StateIgnoreFileText()) : "<none>");
    // Nothing is renamed before what was staged is on disk.
    for (const std::string& line : disk.log) {
      // rfind with position 0 is a prefix test. One rename is enough to require that the log opens
      // with a sync; a case that renames nothing checks nothing here.
      if (line.rfind("rename ", 0) == 0) {
        EXPECT_EQ(disk.log[0].rfind("sync ", 0), 0u) << disk.log[0];
        break;
      }
    }
  }
}

}  // namespace
}  // namespace prg2zarvo
