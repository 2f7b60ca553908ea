// What files do alike on every platform, over the platform's own file
// functions.
#include "platform/file.h"

#include "platform/byte_stream.h"

namespace prg2zarvo {

SystemError ReadStateFile(const RootedPath& path, std::size_t limit, std::string* text) {
  text->clear();
  File file;
  SystemError error =
      OpenFileBelow(path, FileAccess::kReadWithoutWaiting, Links::kNotFollowed, &file);
  if (error) return error;
  FileInfo info;
  // The kind is read from the open handle, not from the path, so what is checked here is the very
  // file read below, even if the name comes to mean another file meanwhile.
  error = file.Info(&info);
  if (error) return error;
  if (info.kind == FileKind::kDirectory) return SystemError(ErrorKind::kIsDirectory);
  if (info.kind != FileKind::kRegular) return SystemError(ErrorKind::kNotRegularFile);
  return ReadAll(file, limit, text);
}

SystemError ReadRegularFile(const std::string& path, std::size_t limit, std::string* text,
                            FileInfo* info) {
  text->clear();
  File file;
  SystemError error = OpenFile(path, FileAccess::kReadWithoutWaiting, &file);
  // Info runs only after a successful open, so a failed open leaves `info` as the caller passed
  // it, with `text` already emptied.
  if (!error) error = file.Info(info);
  if (error) return error;
  if (info->kind == FileKind::kDirectory) return SystemError(ErrorKind::kIsDirectory);
  if (info->kind != FileKind::kRegular) return SystemError(ErrorKind::kNotRegularFile);
  return ReadAll(file, limit, text);
}

}  // namespace prg2zarvo
