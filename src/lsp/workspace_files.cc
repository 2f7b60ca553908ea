#include "lsp/workspace_files.h"

#include "batch/config/discovery.h"
#include "platform/file.h"

namespace prg2zarvo {

FileConfiguration ConfigurationOf(const Options& options, const std::string& path) {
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
    if (bytes->size() + static_cast<std::size_t>(n) > limit) return false;
    bytes->append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace prg2zarvo
