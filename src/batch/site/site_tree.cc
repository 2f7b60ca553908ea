/*
 * Sorts a run's records by the work left and groups them into a tree of folders. BuildFolderTree
 * hands out the indices in the order it is given, so each folder's files come out sorted without a
 * sort of their own; NodeOf then turns the maps into nodes and sums the totals from the leaves up.
 * Nodes hold indices, not records, so they make sense only with the same, unchanged vector.
 */
#include "batch/site/site_tree.h"

#include <algorithm>
#include <map>

namespace prg2zarvo {

namespace {

// Names in the order a person counts them: runs of digits by their value
// (m2 before m10), the rest byte by byte.
struct NaturalLess {
  // "m2" comes before "m10" because the run "2" is shorter than "10". The map treats names that
  // compare equal as one folder, so two different names must never do so.
  bool operator()(const std::string& a, const std::string& b) const {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
      if (IsDigit(a[i]) && IsDigit(b[j])) {
        std::size_t end_a = i;
        std::size_t end_b = j;
        while (end_a < a.size() && IsDigit(a[end_a])) ++end_a;
        while (end_b < b.size() && IsDigit(b[end_b])) ++end_b;
        // Leading zeros aside, the longer run is the larger number.
        std::size_t start_a = i;
        // Stops one digit short of the end, so "000" still counts as the number "0".
        std::size_t start_b = j;
        while (start_a + 1 < end_a && a[start_a] == '0') ++start_a;
        while (start_b + 1 < end_b && b[start_b] == '0') ++start_b;
        // Comparing lengths, then digits, needs no conversion to an integer, so a run of any
        // length cannot overflow.
        if (end_a - start_a != end_b - start_b) return end_a - start_a < end_b - start_b;
        const int order = a.compare(start_a, end_a - start_a, b, start_b, end_b - start_b);
        if (order != 0) return order < 0;
        i = end_a;
        j = end_b;
        continue;
      }
      // Unsigned, so that bytes above 127 sort after ASCII whether or not char is signed.
      if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
      ++i;
      ++j;
    }
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    return a < b;  // equal but for leading zeros: still apart
  }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
};

// A folder while the tree is built: its subfolders by name.
struct Folder {
  std::map<std::string, Folder, NaturalLess> folders;
  std::vector<std::size_t> files;
};

// Empties `folder` as it goes. For a lone file "a/b/x", folder "a" takes in "b" and becomes one
// node with label and key "a/b" at depth 1.
FolderNode NodeOf(const std::vector<FileRecord>& records, std::string label, std::string key,
                  int depth, Folder& folder) {
  // A folder with a single subfolder and no file of its own shows as one
  // node with it (the root always shows: it holds the run's totals).
  while (depth > 0 && folder.files.empty() && folder.folders.size() == 1) {
    auto& [name, only] = *folder.folders.begin();
    label += '/';
    label += name;
    key += '/';
    key += name;
    // `name` and `only` live inside folder's own map, so the names are copied first and the
    // subfolder is moved out before the assignment destroys that map.
    Folder next = std::move(only);
    folder = std::move(next);
  }
  FolderNode node;
  node.label = std::move(label);
  node.key = std::move(key);
  node.depth = depth;
  node.files = std::move(folder.files);
  for (const std::size_t i : node.files) node.totals.Add(records[i]);
  for (auto& [name, sub] : folder.folders) {
    // A child's label is its own name, but its key holds the full path; `key` was moved from,
    // hence node.key.
    node.folders.push_back(
        NodeOf(records, name, node.key.empty() ? name : node.key + "/" + name, depth + 1, sub));
    node.totals.Add(node.folders.back().totals);
  }
  return node;
}

}  // namespace

// A status without a column still counts in `files`. Notes are the diagnostics that are not
// warnings: 10 in total with 4 warnings gives 6.
void WorkTotals::Add(const FileRecord& record) {
  ++files;
  for (std::size_t i = 0; i < kStatusColumnCount; ++i) {
    if (kStatusColumns[i].status == record.status) ++by_status[i];
  }
  work_left += WorkLeftOf(record);
  placeholders += record.placeholders;
  notes += record.counts.total - record.counts.total_warnings;
}

void WorkTotals::Add(const WorkTotals& other) {
  files += other.files;
  for (std::size_t i = 0; i < kStatusColumnCount; ++i) by_status[i] += other.by_status[i];
  work_left += other.work_left;
  placeholders += other.placeholders;
  notes += other.notes;
}

bool BeforeInWorkOrder(const FileRecord& a, const FileRecord& b) {
  const long work_a = WorkLeftOf(a);
  const long work_b = WorkLeftOf(b);
  if (work_a != work_b) return work_a > work_b;
  return a.path < b.path;
}

std::vector<std::size_t> WorkOrder(const std::vector<FileRecord>& records) {
  std::vector<std::size_t> order(records.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Records with equal work and equal path keep their input order.
  std::stable_sort(order.begin(), order.end(), [&records](std::size_t a, std::size_t b) {
    return BeforeInWorkOrder(records[a], records[b]);
  });
  return order;
}

// For "/src//app/x.c" the last slash ends the walk, the two empty names are skipped, and the
// result is "src/app".
std::string FolderOf(std::string_view path) {
  std::string folder;
  const std::size_t end = path.rfind('/');
  if (end == std::string_view::npos) return folder;
  std::size_t start = 0;
  while (start < end) {
    std::size_t stop = path.find('/', start);
    if (stop == std::string_view::npos || stop > end) stop = end;
    if (stop > start) {
      if (!folder.empty()) folder += '/';
      folder.append(path.substr(start, stop - start));
    }
    start = stop + 1;
  }
  return folder;
}

// The result points into `path` and is empty when `path` ends in '/'.
std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

FolderNode BuildFolderTree(const std::vector<FileRecord>& records,
                           const std::vector<std::size_t>& order) {
  Folder root;
  for (const std::size_t i : order) {
    const std::string folder = FolderOf(records[i].path);
    Folder* at = &root;
    std::size_t start = 0;
    while (start < folder.size()) {
      std::size_t stop = folder.find('/', start);
      if (stop == std::string::npos) stop = folder.size();
      // Creates the folder on first use. A file without a folder skips this loop and lands in the
      // root.
      at = &at->folders[folder.substr(start, stop - start)];
      start = stop + 1;
    }
    at->files.push_back(i);
  }
  return NodeOf(records, std::string(), std::string(), 0, root);
}

}  // namespace prg2zarvo
