#include "lsp/workspace_files.h"

#include "batch/discovery.h"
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
  return !ReadSmallFile(path, limit, bytes);
}

}  // namespace prg2zarvo
