// The state of the output directories, against a disk in memory: taken
// under each directory's lock, read whole or left alone, and saved with
// every record put in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "batch/state/output_state.h"
#include "state/manifest.h"
#include "state/state_ignore_file.h"
#include "support/memory_disk.h"

namespace prg2zarvo {
namespace {

using test_support::MemoryDisk;

// Must stay above the paths built from it: within one source file such constants are initialised
// from top to bottom.
const RootedPath kOut{"out", ""};
const std::string kManifest = StatePath(kOut, kManifestName).Whole();
const std::string kLock = StatePath(kOut, kStateLockName).Whole();

// A base lies in the bases folder under the name of its output.
std::string BaseOf(const std::string& name) {
  return StatePath(kOut, kBasesFolderName).Below(name).Whole();
}

// Makes sources whose outputs share one directory: "x" becomes x.prg with the output out/x.pgm.
// The directory name "out" is also what the tests pass to Find, Record and Unusable.
std::vector<SourceFile> FilesInOut(const std::vector<std::string>& names) {
  std::vector<SourceFile> files;
  for (const std::string& name : names) {
    SourceFile file;
    file.path = name + ".prg";
    file.output_path = "out/" + name + ".pgm";
    file.output_directory = "out";
    file.output_place = kOut;
    files.push_back(file);
  }
  return files;
}

// Written by Manifest itself, so the tests can compare whole files without spelling out the
// format.
std::string ManifestText(const std::vector<std::pair<std::string, std::uint64_t>>& records) {
  Manifest manifest;
  for (const auto& [name, hash] : records) manifest.Record(name, hash);
  return manifest.Serialize();
}

// Looks for a whole entry, not a part of one.
bool Logged(const MemoryDisk& disk, const std::string& line) {
  return std::find(disk.log.begin(), disk.log.end(), line) != disk.log.end();
}

TEST(OutputStates, RecordsAreSavedUnderTheLockAndWhatAStoppedRunLeftIsSwept) {
  MemoryDisk disk;
  disk.Write("out/x.pgm", "x\n");
  disk.Write("out/y.pgm", "y\n");
  disk.Write("out/.prg2zarvo-tmp-a1B2c3", "half\n");
  disk.Write(kManifest, ManifestText({{"x.pgm", 1}}));
  OutputStates states(disk);
  bool refused = false;
  EXPECT_TRUE(states.Open(FilesInOut({"x", "y"}), false, LockWait::kDoNotWait, &refused).empty());
  EXPECT_FALSE(refused);
  // Two files but one directory, hence one lock.
  EXPECT_EQ(states.locks_held(), 1u);
  ASSERT_NE(states.Find("out"), nullptr);
  EXPECT_EQ(states.Find("out")->Find("x.pgm"), 1u);
  EXPECT_EQ(disk.Read("out/.prg2zarvo-tmp-a1B2c3"), "<none>");
  ASSERT_EQ(states.notes().size(), 1u);
  EXPECT_NE(states.notes()[0].find("removed 1 temporary file left by a run that was stopped"),
            std::string::npos);

  states.Record("out", "y.pgm", ManifestRecord{2, false, {}});
  EXPECT_TRUE(states.Close(0644).empty());
  // The record of x.pgm, read at the start, must survive beside the new one: saving writes the
  // whole manifest, not just what this run added.
  EXPECT_EQ(disk.Read(kManifest), ManifestText({{"x.pgm", 1}, {"y.pgm", 2}}));
  EXPECT_EQ(disk.Read(StatePath(kOut, kStateIgnoreFileName).Whole()), StateIgnoreFileText());
  ASSERT_GE(disk.log.size(), 2u);
  // Forgetting the lock has to be the last thing done, after the manifest is in place; otherwise
  // another run could start from the old records.
  EXPECT_EQ(disk.log.back(), "forget " + kLock);
  EXPECT_EQ(states.locks_held(), 0u);
}

// The bases removed are those the bases folder holds whose output is gone,
// never a name only read from the manifest.
TEST(OutputStates, TheRecordAndTheBaseOfAnOutputAPersonRemovedAreDropped) {
  MemoryDisk disk;
  disk.Write("out/x.pgm", "x\n");
  disk.Write(kManifest, ManifestText({{"x.pgm", 1}, {"gone.pgm", 2}}));
  // Three situations: x.pgm has an output, a record and a base; gone.pgm has a record and a base
  // but no output; stray.pgm has nothing but a base. Only the first base may remain.
  for (const char* name : {"x.pgm", "gone.pgm", "stray.pgm"}) disk.Write(BaseOf(name), "base\n");
  OutputStates states(disk);
  bool refused = false;
  EXPECT_TRUE(states.Open(FilesInOut({"x"}), false, LockWait::kDoNotWait, &refused).empty());
  states.Record("out", "x.pgm", ManifestRecord{3, false, {}});
  EXPECT_TRUE(states.Close(0644).empty());
  EXPECT_EQ(disk.Read(kManifest), ManifestText({{"x.pgm", 3}}));
  EXPECT_EQ(disk.Read(BaseOf("x.pgm")), "base\n");
  EXPECT_EQ(disk.Read(BaseOf("gone.pgm")), "<none>");
  EXPECT_EQ(disk.Read(BaseOf("stray.pgm")), "<none>");
}

// A state that cannot be read stays as it is: nothing recorded over it.
TEST(OutputStates, AStateThatCannotBeReadIsLeftAlone) {
  struct Case {
    const char* name;
    bool damaged;  // else unreadable
  };
  for (const Case& c : {Case{"unreadable", false}, Case{"not a manifest", true}}) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk;
    disk.Write("out/x.pgm", "x\n");
    disk.Write(kManifest, c.damaged ? "a person's notes\n" : ManifestText({{"x.pgm", 1}}));
    // Kept to be compared with the file after Close, byte for byte.
    const std::string before = disk.Read(kManifest);
    if (!c.damaged) disk.read_errors[kManifest] = SystemError(ErrorKind::kAccessDenied);
    OutputStates states(disk);
    bool refused = false;
    const std::vector<std::string> errors =
        states.Open(FilesInOut({"x"}), false, LockWait::kDoNotWait, &refused);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("nothing is converted into out until it is mended or removed"),
              std::string::npos)
        << errors[0];
    EXPECT_TRUE(states.Unusable("out"));
    // Recording into a directory that cannot be used is no error for the caller, and neither is
    // closing; the record just must not reach the disk.
    states.Record("out", "x.pgm", ManifestRecord{9, false, {}});
    EXPECT_TRUE(states.Close(0644).empty());
    EXPECT_EQ(disk.Read(kManifest), before);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // entry begins with "rename ". None may, as that would mean a file was put in place.
    for (const std::string& line : disk.log) EXPECT_NE(line.rfind("rename ", 0), 0u) << line;
  }
}

TEST(OutputStates, ALockAnotherRunHoldsIsWaitedForOrRefused) {
  for (const LockWait wait : {LockWait::kDoNotWait, LockWait::kWait}) {
    SCOPED_TRACE(wait == LockWait::kWait ? "waits" : "does not wait");
    MemoryDisk disk;
    disk.Write("out/x.pgm", "x\n");
    disk.Write(kManifest, ManifestText({{"x.pgm", 1}}));
    disk.Write(kLock, "");
    // The lock file alone does not block a run; this entry marks it as held by another.
    disk.held_elsewhere.insert(kLock);
    OutputStates states(disk);
    bool refused = false;
    const std::vector<std::string> errors = states.Open(FilesInOut({"x"}), false, wait, &refused);
    if (wait == LockWait::kDoNotWait) {
      EXPECT_TRUE(refused);
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find("another prg2zarvo run is converting into it"), std::string::npos);
      // Nothing is read, noted or swept without the lock.
      EXPECT_EQ(states.Find("out")->Find("x.pgm"), std::nullopt);
      EXPECT_EQ(states.locks_held(), 0u);
      EXPECT_FALSE(Logged(disk, "note " + kLock));
    } else {
      EXPECT_FALSE(refused);
      EXPECT_TRUE(errors.empty());
      EXPECT_EQ(states.Find("out")->Find("x.pgm"), 1u);
      const auto waited = std::find(disk.log.begin(), disk.log.end(), "wait " + kLock);
      ASSERT_NE(waited, disk.log.end());
      // The search begins at the wait, so an entry for the lock made before it would not count.
      EXPECT_NE(std::find(waited, disk.log.end(), "note " + kLock), disk.log.end());
    }
  }
}

}  // namespace
}  // namespace prg2zarvo
