// The review site's folders and the order of its files.
#include "batch/site/site_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace prg2zarvo {
namespace {

// Empty names come from a leading or doubled slash and are dropped, so "/abs//dir/x.prg" gives
// "abs/dir"; "." is a name like others and stays.
TEST(FolderOf, NamesBeforeTheFileNameWithoutEmptyOnes) {
  const struct {
    std::string path;
    std::string folder;
  } kCases[] = {
      {"MAIN.prg", ""},
      {"app/MAIN.prg", "app"},
      {"app/sub/x.prg", "app/sub"},
      {"/abs//dir/x.prg", "abs/dir"},
      {"./app/x.prg", "./app"},
      {"/x.prg", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FolderOf(c.path), c.folder);
  }
}

TEST(BuildFolderTree, FoldersInTheOrderPeopleCountThem) {
  std::vector<FileRecord> records;
  for (const char* path : {"m10/a.prg", "m2/a.prg", "m02b/a.prg", "M1/a.prg", "m1/a.prg"}) {
    FileRecord record;
    record.path = path;
    records.push_back(record);
  }
  const FolderNode root = BuildFolderTree(records, WorkOrder(records));
  std::vector<std::string> labels;
  for (const FolderNode& folder : root.folders) labels.push_back(folder.label);
  // Digits compare as numbers: 2 comes before 10, and m02b follows m2 because of its extra letter.
  // M1 and m1 remain two folders, the capital first.
  EXPECT_EQ(labels, (std::vector<std::string>{"M1", "m1", "m2", "m02b", "m10"}));
  EXPECT_EQ(root.totals.files, 5);
}

}  // namespace
}  // namespace prg2zarvo
