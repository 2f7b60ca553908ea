// The review site's view of a run as an application: its files in the order
// of the work left in them, and its folders as a tree with their totals.
#ifndef PRG2ZARVO_BATCH_SITE_SITE_TREE_H_
#define PRG2ZARVO_BATCH_SITE_SITE_TREE_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "batch/core/summary.h"

namespace prg2zarvo {

// The statuses the site counts, in the order its columns show them (the
// index shows those some file has).
struct StatusColumn {
  FileStatus status;
  const char* heading;
};
inline constexpr StatusColumn kStatusColumns[] = {
    {FileStatus::kConverted, "Converted"}, {FileStatus::kUnchanged, "Unchanged"},
    {FileStatus::kEdited, "Edited"},       {FileStatus::kMerged, "Merged"},
    {FileStatus::kConflict, "Conflicts"},  {FileStatus::kSkipped, "Skipped"},
    {FileStatus::kFailed, "Failed"},
};
inline constexpr std::size_t kStatusColumnCount = std::size(kStatusColumns);

// What some files hold together: how many, by status, the work left in them,
// the placeholders among it and their notes.
struct WorkTotals {
  long files = 0;
  std::array<long, kStatusColumnCount> by_status{};
  long work_left = 0;  // open work items
  long placeholders = 0;
  long notes = 0;

  void Add(const FileRecord& record);
  void Add(const WorkTotals& other);
};

// Whether `a` comes before `b` in work-left order: most work left first,
// then by path. Every list of files on the site is in this order.
bool BeforeInWorkOrder(const FileRecord& a, const FileRecord& b);

// The indices of `records` in work-left order.
std::vector<std::size_t> WorkOrder(const std::vector<FileRecord>& records);

// The folder the index shows a file in: the names of `path` before its
// file name, empty ones dropped, joined by '/'; "" for a path without a
// folder.
std::string FolderOf(std::string_view path);

// The file name of `path`: what follows its last '/'.
std::string_view FileNameOf(std::string_view path);

// A folder of the index's tree. A folder that holds only one folder and no
// file shares its node with that folder, so that a deep tree does not open
// level by level.
struct FolderNode {
  std::string label;                // the names the node stands for, joined by '/'
  std::string key;                  // the whole folder, as FolderOf names it
  int depth = 0;                    // 0 for the root, which stands for the whole run
  std::vector<FolderNode> folders;  // by name, numbers in them by value (m2 before m10)
  std::vector<std::size_t> files;   // indices of the records, in work-left order
  WorkTotals totals;                // of every file below it
};

// The tree of the folders of `records`; `order` is WorkOrder(records).
FolderNode BuildFolderTree(const std::vector<FileRecord>& records,
                           const std::vector<std::size_t>& order);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_SITE_SITE_TREE_H_
