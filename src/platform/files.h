// The files of the interactive conversion run.
#ifndef PRG2ZARVO_PLATFORM_FILES_H_
#define PRG2ZARVO_PLATFORM_FILES_H_

#include <memory>
#include <string>

#include "platform/byte_stream.h"

namespace prg2zarvo {

// A file open for sequential reading.
class InputFile : public ByteSource {
 public:
  // Closes the file.
  virtual void Close() = 0;
};

// A file open for sequential writing.
class OutputFile : public ByteSink {
 public:
  // Closes the file. Returns false with errno set when the data written
  // could not be made complete on disk.
  virtual bool Close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file for reading; null with `*error` set to an errno on failure.
  virtual std::unique_ptr<InputFile> OpenForReading(const std::string& path, int* error) = 0;
  // Opens a file for writing, created when absent and emptied when present;
  // null with `*error` set to an errno on failure.
  virtual std::unique_ptr<OutputFile> OpenForWriting(const std::string& path, int* error) = 0;
  // True when the directory part of `path` exists (the current directory
  // when the path names none).
  virtual bool DirectoryOfPathExists(const std::string& path) = 0;
};

// The real file system, through POSIX calls.
std::unique_ptr<FileSystem> MakeSystemFileSystem();

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_FILES_H_
