/*
 * Works out which settings and code page apply to a file, where the source of an output may lie,
 * and reads file contents up to a size limit. Settings and output directories both come from
 * loading a fresh Configuration with a copy of the caller's options whose paths hold one operand,
 * so nothing is cached between calls. A failed load ends neither search: ConfigurationOf falls
 * back to default settings, and SourceDirectoriesOf goes on to its next operand.
 */
#include "lsp/workspace_files.h"

#include "batch/config/discovery.h"
#include "batch/config/project_root.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace prg2zarvo {

FileConfiguration ConfigurationOf(const Options& options, const std::string& path) {
  // Static because the result points to it after the call has returned.
  static const FileSettings kDefaults;
  FileConfiguration found;
  found.configuration = std::make_unique<Configuration>();
  Options file_options = options;
  file_options.paths = {path};
  found.error = found.configuration->Load(file_options);
  if (!found.error.empty()) {
    found.settings = &kDefaults;
    return found;
  }
  SourceFile file;
  file.path = path;
  // The options above name one path, so the file belongs to operand 0.
  file.operand = 0;
  found.settings = found.configuration->SettingsOf(file);
  if (found.settings == nullptr) found.settings = &kDefaults;
  return found;
}

const CodePage& CodePageOf(const FileSettings& settings, std::string_view bytes) {
  if (settings.code_page != nullptr) return *settings.code_page;
  Utf8Detector detector;
  detector.Add(bytes);
  return detector.HoldsUtf8() ? Utf8CodePage() : DefaultCodePage();
}

std::vector<std::string> SourceDirectoriesOf(const Options& options, const std::string& workspace,
                                             const std::string& output) {
  std::vector<std::string> directories;
  // Both operands are tried even when the first gives a folder, so folders found through the
  // output's own directory come first.
  for (const std::string& operand : {DirectoryOf(output), workspace}) {
    if (operand.empty()) continue;
    Options operand_options = options;
    operand_options.paths = {operand};
    Configuration configuration;
    if (!configuration.Load(operand_options).empty()) continue;
    const RunSettings run = configuration.run_settings();
    if (run.output_dir.empty()) continue;
    const std::optional<std::string> in_output_dir =
        RelativeTo(AbsolutePath(run.current_directory, run.output_dir), output);
    if (!in_output_dir) continue;
    // With output directory /w/out and output /w/out/sub/a.txt, the place is "sub"; a project root
    // /w then gives /w/sub.
    const std::string place = DirectoryOf(*in_output_dir);
    if (!run.project_roots.empty() && !run.project_roots[0].empty()) {
      directories.push_back(JoinPath(run.project_roots[0], place));
    } else if (operand == workspace) {
      // The copy holds the workspace folder by its name, then its contents
      // (the workspace converted by its path), or its contents alone (by
      // ".", from inside it).
      const std::string name = NameOf(workspace);
      if (place == name) {
        directories.push_back(workspace);
      } else if (place.compare(0, name.size() + 1, name + "/") == 0) {
        // For workspace /w/proj and place "proj/lib" this adds /w/proj/lib, and the line below
        // still adds /w/proj/proj/lib, since either layout is possible.
        directories.push_back(JoinPath(workspace, place.substr(name.size() + 1)));
      }
      directories.push_back(place.empty() ? workspace : JoinPath(workspace, place));
    }
  }
  return directories;
}

bool ReadWorkspaceFile(const std::string& path, std::size_t limit, std::string* bytes) {
  bytes->clear();
  // Opened without waiting, and read only when it is a regular file: a FIFO
  // or a device named like a program would hold the server up.
  File file;
  if (OpenFile(path, FileAccess::kReadWithoutWaiting, &file)) return false;
  FileInfo info;
  if (file.Info(&info) || info.kind != FileKind::kRegular || info.size > limit) return false;
  char buffer[1 << 16];
  for (;;) {
    const long n = file.Read(buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) return true;
    // The file may grow after its size was checked, so the limit is tested again before each
    // append.
    if (bytes->size() + static_cast<std::size_t>(n) > limit) return false;
    bytes->append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace prg2zarvo
