// The files of the interactive conversion run.
#ifndef PRG2ZARVO_PLATFORM_FILES_H_
#define PRG2ZARVO_PLATFORM_FILES_H_

#include <memory>
#include <string>

#include "platform/byte_stream.h"
#include "platform/system_error.h"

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
  // Closes the file and returns what the system reported on closing. A
  // success says the bytes written were handed to the system, not that they
  // reached the disk: a failure to write them out later goes unseen.
  virtual SystemError Close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file for reading; null with `*error` set on failure
  // (a directory fails as kIsDirectory).
  virtual std::unique_ptr<InputFile> OpenForReading(const std::string& path,
                                                    SystemError* error) = 0;
  // Opens a file for writing, created when absent and emptied when present;
  // null with `*error` set on failure.
  virtual std::unique_ptr<OutputFile> OpenForWriting(const std::string& path,
                                                     SystemError* error) = 0;
  // True when the directory part of `path` exists (the current directory
  // when the path names none).
  virtual bool DirectoryOfPathExists(const std::string& path) = 0;
};

// The real file system of the platform.
std::unique_ptr<FileSystem> MakeSystemFileSystem();

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_FILES_H_
