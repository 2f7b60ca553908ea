// One file converted, decided and put in place from start to end against a
// disk in memory, run after run: what the output, its base and the state
// hold after each.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "batch/job/job.h"
#include "batch/state/merge_text.h"
#include "batch/state/output_state.h"
#include "state/content_hash.h"
#include "state/manifest.h"
#include "support/memory_disk.h"

namespace prg2zarvo {
namespace {

using test_support::MemoryDisk;

constexpr char kSource[] = "src/a.prg";
constexpr char kOutput[] = "out/a.pgm";
// A program in DOS line ends whose conversion changes it.
constexpr char kProgram[] = "USE CLIENTS\r\nZAP\r\nQUIT\r\n";

std::string BasePath() {
  return StatePath(RootedPath{"out", ""}, kBasesFolderName).Below("a.pgm").Whole();
}

// Runs prg2zarvo on the one source as a batch run does: the state opened,
// the file converted, its output put in place or its record kept, and the
// state saved.
FileResult RunOnce(MemoryDisk& disk, const Options& options) {
  SourceFile file;
  file.path = kSource;
  file.source_place = RootedPath{"src", "a.prg"};
  file.source_id = disk.Info(kSource).id;
  file.output_path = kOutput;
  file.output_directory = "out";
  file.output_name = "a.pgm";
  file.output_place = RootedPath{"out", ""};
  const std::vector<SourceFile> files = {file};
  const std::set<FileId> source_ids = {file.source_id};
  OutputStates states(disk);
  bool refused = false;
  states.Open(files, options.dry_run, LockWait::kWait, &refused);
  EXPECT_FALSE(refused);
  JobContext context;
  context.options = &options;
  context.source_ids = &source_ids;
  context.states = &states;
  FileResult result = ConvertFile(file, context);
  if (HasPendingFiles(result)) {
    CommitOutputs({&result}, states, disk);
  } else if (result.record && result.status != FileStatus::kFailed) {
    states.Record("out", "a.pgm", *result.record);
  }
  states.Close(0644);
  return result;
}

std::string ErrorsOf(const FileResult& result) {
  std::string errors;
  for (const std::string& error : result.errors) errors += error + "\n";
  return errors;
}

// The hash the state recorded for the output; 0 for none.
std::uint64_t Recorded(MemoryDisk& disk) {
  Manifest manifest;
  const std::string text = disk.Read(StatePath(RootedPath{"out", ""}, kManifestName).Whole());
  if (text == "<none>" || !manifest.Parse(text).empty()) return 0;
  const std::optional<std::uint64_t> hash = manifest.Find("a.pgm");
  return hash ? *hash : 0;
}

class ConvertFileTest : public ::testing::Test {
 protected:
  // The first run on a new tree: the output, its base and its record hold
  // the conversion.
  void SetUp() override {
    disk_.Write(kSource, kProgram);
    const FileResult first = RunOnce(disk_, options_);
    ASSERT_EQ(first.status, FileStatus::kConverted) << ErrorsOf(first);
    converted_ = disk_.Read(kOutput);
    ASSERT_NE(converted_, "<none>");
    ASSERT_NE(converted_, kProgram);
  }

  MemoryDisk disk_;
  Options options_;
  std::string converted_;
};

TEST_F(ConvertFileTest, AFreshConversionIsPutInPlaceAndAnUnchangedOneLeftThere) {
  EXPECT_EQ(disk_.Read(BasePath()), converted_);
  EXPECT_EQ(Recorded(disk_), HashBytes(converted_));
  const FileInfo before = disk_.Info(kOutput);

  const FileResult again = RunOnce(disk_, options_);
  EXPECT_EQ(again.status, FileStatus::kUnchanged) << ErrorsOf(again);
  EXPECT_EQ(disk_.Read(kOutput), converted_);
  EXPECT_EQ(disk_.Info(kOutput).id, before.id) << "an output up to date is not written again";
  EXPECT_EQ(disk_.Read(BasePath()), converted_);
}

TEST_F(ConvertFileTest, AnEditedOutputIsKeptWhileItsSourceIsUnchanged) {
  const std::string edited = converted_ + "* checked by hand\r\n";
  disk_.Write(kOutput, edited);
  const FileResult result = RunOnce(disk_, options_);
  EXPECT_EQ(result.status, FileStatus::kEdited) << ErrorsOf(result);
  EXPECT_EQ(disk_.Read(kOutput), edited);
  EXPECT_EQ(disk_.Read(BasePath()), converted_);
}

TEST_F(ConvertFileTest, AnEditedOutputTakesTheChangesOfItsSource) {
  const MergeOutcome probe = MergeEditedText("a\n", "a\nb\n", "c\na\n", {"edited", "new", "base"},
                                             ConflictStyle::kMerge);
  if (!probe.merged) GTEST_SKIP() << "no three-way merge in this process: " << probe.error;
  const std::string edited = converted_ + "* checked by hand\r\n";
  disk_.Write(kOutput, edited);
  disk_.Write(kSource, std::string("* Clients\r\n") + kProgram);

  const FileResult result = RunOnce(disk_, options_);
  ASSERT_EQ(result.status, FileStatus::kMerged) << ErrorsOf(result);
  const std::string merged = disk_.Read(kOutput);
  EXPECT_EQ(merged.rfind("* Clients\r\n", 0), 0u) << merged;
  EXPECT_NE(merged.find("* checked by hand\r\n"), std::string::npos) << merged;
  // The edit is kept beside the output as it was, and the new conversion
  // is the base the next merge starts from, recorded as what prg2zarvo
  // wrote: the merged output counts as edited from it.
  EXPECT_EQ(disk_.Read("out/a.pgm.~1~"), edited);
  const std::string base = disk_.Read(BasePath());
  EXPECT_EQ(base.rfind("* Clients\r\n", 0), 0u);
  EXPECT_EQ(base.find("* checked by hand"), std::string::npos);
  EXPECT_EQ(Recorded(disk_), HashBytes(base));
}

TEST_F(ConvertFileTest, AFullDiskWhileTheOutputIsWrittenLeavesTheOldOne) {
  disk_.Write(kSource, std::string("* Clients\r\n") + kProgram);
  disk_.room = 8;
  const FileResult result = RunOnce(disk_, options_);
  EXPECT_EQ(result.status, FileStatus::kFailed);
  EXPECT_NE(ErrorsOf(result).find(ErrorText(SystemError(ErrorKind::kDiskFull))), std::string::npos)
      << ErrorsOf(result);
  EXPECT_EQ(disk_.Read(kOutput), converted_);
  EXPECT_EQ(disk_.Read(BasePath()), converted_);
  EXPECT_EQ(Recorded(disk_), HashBytes(converted_));
}

}  // namespace
}  // namespace prg2zarvo
