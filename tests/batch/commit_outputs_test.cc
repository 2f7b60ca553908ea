// Putting staged outputs in place, against a disk in memory: what a failure
// at each step leaves, and that a hand edit is never lost on the way.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "batch/job/job.h"
#include "batch/state/output_state.h"
#include "state/content_hash.h"
#include "state/manifest.h"
#include "support/memory_disk.h"

namespace prg2zarvo {
namespace {

using test_support::MemoryDisk;

constexpr char kOutput[] = "out/a.pgm";
const RootedPath kTarget{"out", "a.pgm"};

RootedPath BaseTarget() {
  return StatePath(RootedPath{"out", ""}, kBasesFolderName).Below("a.pgm");
}
std::string BasePath() { return BaseTarget().Whole(); }

// A disk where the output and its base hold what the last run wrote, OLD,
// unless a person edited the output since into EDITED.
void Prepare(MemoryDisk& disk, const std::string& edited = "old\n") {
  disk.Write(kOutput, edited);
  disk.Write(BasePath(), "old\n");
}

// A job's result that replaces the output as it found it with NEW, and its
// base with BASE.
FileResult Staged(MemoryDisk& disk, const std::string& output, const std::string& base) {
  FileResult result;
  result.status = FileStatus::kConverted;
  result.path = "a.prg";
  result.output_path = kOutput;
  result.output_directory = "out";
  result.record = ManifestRecord{HashBytes(base), false, {}};
  result.replaces = OutputSeen{true, disk.Info(kOutput), HashBytes(disk.Read(kOutput))};
  result.pending_output = disk.MakeStaged(kTarget, output);
  result.pending_base = disk.MakeStaged(BaseTarget(), base);
  return result;
}

std::string Shown(const std::vector<RootedPath>& paths) {
  std::string shown;
  for (const RootedPath& path : paths) shown += (shown.empty() ? "" : " ") + path.Whole();
  return shown;
}

bool Renamed(const MemoryDisk& disk) {
  for (const std::string& line : disk.log) {
    if (line.rfind("rename ", 0) == 0) return true;
  }
  return false;
}

TEST(CommitOutputs, EachFailureLeavesTheOutputAndItsBaseWhole) {
  const std::string full_disk = ErrorText(SystemError(ErrorKind::kDiskFull));
  const std::string denied = ErrorText(SystemError(ErrorKind::kAccessDenied));
  struct Case {
    const char* name;
    // Done to the disk (or the run) after the job looked and before the commit.
    std::function<void(MemoryDisk&, OutputStates&)> meanwhile;
    FileStatus status;
    std::string error;  // a part of the result's error line; "" for none
    std::string output;
    std::string base;
  };
  const Case cases[] = {
      {"nothing happens", nullptr, FileStatus::kConverted, "", "new\n", "new\n"},
      {"the disk is full at the flush",
       [&](MemoryDisk& disk, OutputStates&) {
         disk.sync_error = SystemError(ErrorKind::kDiskFull);
       },
       FileStatus::kFailed, full_disk, "old\n", "old\n"},
      {"the directory cannot be opened",
       [](MemoryDisk& disk, OutputStates&) {
         disk.open_errors["out"] = SystemError(ErrorKind::kAccessDenied);
       },
       FileStatus::kFailed, denied, "old\n", "old\n"},
      {"the output cannot be renamed",
       [](MemoryDisk& disk, OutputStates&) {
         disk.rename_errors[kOutput] = SystemError(ErrorKind::kAccessDenied);
       },
       FileStatus::kFailed, denied, "old\n", "old\n"},
      // The output is in place, its base is not: nothing is recorded, so the
      // next run takes the output for one edited from the old base.
      {"the base cannot be renamed",
       [](MemoryDisk& disk, OutputStates&) {
         disk.rename_errors[BasePath()] = SystemError(ErrorKind::kAccessDenied);
       },
       FileStatus::kFailed, denied, "new\n", "old\n"},
      {"a person edits the output",
       [](MemoryDisk& disk, OutputStates&) { disk.Write(kOutput, "mine\n"); }, FileStatus::kSkipped,
       "it was changed while prg2zarvo converted its source", "mine\n", "old\n"},
      {"an editor saves the output unchanged",
       [](MemoryDisk& disk, OutputStates&) { disk.Write(kOutput, "old\n"); },
       FileStatus::kConverted, "", "new\n", "new\n"},
      {"the run is being stopped",
       [](MemoryDisk&, OutputStates& states) { states.StopAndSave(0644); }, FileStatus::kFailed,
       "not written: the run is being stopped", "old\n", "old\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk;
    OutputStates states;
    Prepare(disk);
    FileResult result = Staged(disk, "new\n", "new\n");
    if (c.meanwhile) c.meanwhile(disk, states);
    const std::vector<RootedPath> renamed_into = CommitOutputs({&result}, states, disk);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(disk.Read(kOutput), c.output);
    EXPECT_EQ(disk.Read(BasePath()), c.base);
    EXPECT_EQ(result.pending_output, nullptr);
    EXPECT_EQ(result.pending_base, nullptr);
    if (c.error.empty()) {
      EXPECT_TRUE(result.errors.empty());
      EXPECT_TRUE(result.record.has_value());
      EXPECT_EQ(Shown(renamed_into), "out out/.prg2zarvo/bases");
    } else {
      ASSERT_EQ(result.errors.size(), 1u);
      EXPECT_NE(result.errors[0].find(c.error), std::string::npos) << result.errors[0];
      // Nothing is recorded for an output not put in place whole.
      EXPECT_FALSE(result.record.has_value());
      EXPECT_TRUE(renamed_into.empty());
    }
    // Nothing is renamed before every staged byte is on disk.
    ASSERT_FALSE(disk.log.empty());
    EXPECT_EQ(disk.log[0], "sync out out/.prg2zarvo/bases");
    if (c.status == FileStatus::kSkipped || c.error == full_disk) {
      EXPECT_FALSE(Renamed(disk)) << "a commit that stops before its first rename renames nothing";
    }
  }
}

TEST(CommitOutputs, TheEditedTextIsKeptUnderTheNextFreeNumberOrNothingIsReplaced) {
  struct Case {
    const char* name;
    std::vector<std::string> copies;  // kept copies there before the commit
    // A copy another process keeps between the listing and the rename.
    std::string appears;
    std::string fails;  // the copy's name whose rename fails
    std::string kept;   // where the edit ends up; "" when the output is not replaced
  };
  const Case cases[] = {
      {"none kept before", {}, "", "", "a.pgm.~1~"},
      {"after the highest",
       {"a.pgm.~1~", "a.pgm.~3~", "a.pgm.~x~", "b.pgm.~9~"},
       "",
       "",
       "a.pgm.~4~"},
      {"another takes the number first", {}, "a.pgm.~1~", "", "a.pgm.~2~"},
      {"the copy cannot be renamed", {}, "", "a.pgm.~1~", ""},
      {"no number is left", {"a.pgm.~100000~"}, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk;
    OutputStates states;
    Prepare(disk, "mine\n");
    for (const std::string& copy : c.copies) disk.Write("out/" + copy, "earlier\n");
    FileResult result = Staged(disk, "merged\n", "new\n");
    result.status = FileStatus::kMerged;
    result.pending_kept = disk.MakeStaged(kTarget, "mine\n");
    if (!c.appears.empty()) {
      disk.before_rename = [&disk, path = "out/" + c.appears](const std::string& to) {
        if (to == path && disk.Read(path) == "<none>") disk.Write(path, "theirs\n");
      };
    }
    if (!c.fails.empty()) {
      disk.rename_errors["out/" + c.fails] = SystemError(ErrorKind::kAccessDenied);
    }
    CommitOutputs({&result}, states, disk);
    if (c.kept.empty()) {
      EXPECT_EQ(result.status, FileStatus::kFailed);
      EXPECT_EQ(disk.Read(kOutput), "mine\n");
      EXPECT_EQ(disk.Read(BasePath()), "old\n");
      EXPECT_FALSE(result.record.has_value());
    } else {
      EXPECT_EQ(result.status, FileStatus::kMerged);
      EXPECT_EQ(disk.Read(kOutput), "merged\n");
      EXPECT_EQ(disk.Read(BasePath()), "new\n");
      EXPECT_EQ(disk.Read("out/" + c.kept), "mine\n");
      ASSERT_EQ(result.messages.size(), 1u);
      EXPECT_NE(result.messages[0].find(c.kept), std::string::npos) << result.messages[0];
    }
    for (const std::string& copy : c.copies) EXPECT_EQ(disk.Read("out/" + copy), "earlier\n");
    if (!c.appears.empty()) {
      EXPECT_EQ(disk.Read("out/" + c.appears), "theirs\n");
    }
  }
}

// Outputs of one directory share its opening, and a flush that fails fails
// every one of them, not only the first.
TEST(CommitOutputs, AFailedFlushFailsEveryPendingOutput) {
  MemoryDisk disk;
  OutputStates states;
  disk.Write("out/a.pgm", "old a\n");
  disk.Write("out/b.pgm", "old b\n");
  disk.sync_error = SystemError(ErrorKind::kDiskFull);
  std::vector<FileResult> results(2);
  std::vector<FileResult*> pointers;
  for (int i = 0; i < 2; ++i) {
    const std::string name = i == 0 ? "a.pgm" : "b.pgm";
    FileResult& result = results[i];
    result.status = FileStatus::kConverted;
    result.output_path = "out/" + name;
    result.output_directory = "out";
    result.record = ManifestRecord{HashBytes("new\n"), false, {}};
    result.pending_output = disk.MakeStaged(RootedPath{"out", name}, "new\n");
    pointers.push_back(&result);
  }
  EXPECT_TRUE(CommitOutputs(pointers, states, disk).empty());
  for (const FileResult& result : results) {
    EXPECT_EQ(result.status, FileStatus::kFailed);
    EXPECT_FALSE(result.record.has_value());
  }
  EXPECT_EQ(disk.Read("out/a.pgm"), "old a\n");
  EXPECT_EQ(disk.Read("out/b.pgm"), "old b\n");
  EXPECT_EQ(disk.log, (std::vector<std::string>{"sync out"}));
}

// The commit and the state saved after it, on one disk: the manifest names
// an output's new bytes exactly when they were put in place.
TEST(CommitOutputs, TheSavedStateNamesWhatWasPutInPlaceAndNothingElse) {
  struct Case {
    const char* name;
    std::function<void(MemoryDisk&)> fault;
    std::string output;
    std::string recorded;  // what the saved manifest records of it
  };
  const Case cases[] = {
      {"put in place", nullptr, "new\n", "new\n"},
      {"the disk is full at the flush",
       [](MemoryDisk& disk) { disk.sync_error = SystemError(ErrorKind::kDiskFull); }, "old\n",
       "old\n"},
      {"the output cannot be renamed",
       [](MemoryDisk& disk) {
         disk.rename_errors[kOutput] = SystemError(ErrorKind::kAccessDenied);
       },
       "old\n", "old\n"},
      {"the base cannot be renamed",
       [](MemoryDisk& disk) {
         disk.rename_errors[BasePath()] = SystemError(ErrorKind::kAccessDenied);
       },
       "new\n", "old\n"},
  };
  const std::string manifest_path = StatePath(RootedPath{"out", ""}, kManifestName).Whole();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk;
    Prepare(disk);
    Manifest recorded;
    recorded.Record("a.pgm", HashBytes("old\n"));
    disk.Write(manifest_path, recorded.Serialize());
    OutputStates states(disk);
    SourceFile file;
    file.output_directory = "out";
    file.output_place = RootedPath{"out", ""};
    bool refused = false;
    ASSERT_TRUE(states.Open({&file, 1}, false, LockWait::kDoNotWait, &refused).empty());
    FileResult result = Staged(disk, "new\n", "new\n");
    if (c.fault) c.fault(disk);
    CommitOutputs({&result}, states, disk);
    disk.sync_error = SystemError();  // the save itself goes well
    EXPECT_TRUE(states.Close(0644).empty());
    EXPECT_EQ(disk.Read(kOutput), c.output);
    const LoadedManifest saved = LoadManifest(disk, RootedPath{"out", ""});
    EXPECT_EQ(saved.manifest.Find("a.pgm"), HashBytes(c.recorded));
  }
}

}  // namespace
}  // namespace prg2zarvo
