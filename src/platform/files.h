// The files of the interactive conversion run.
#ifndef PRG2ZARVO_PLATFORM_FILES_H_
#define PRG2ZARVO_PLATFORM_FILES_H_

#include <memory>
#include <string>

#include "platform/byte_stream.h"
#include "platform/file.h"
#include "platform/system_error.h"

namespace prg2zarvo {

// A file open for sequential reading.
class InputFile : public ByteSource {
 public:
  // What the file was when it was opened: which file, its permission bits.
  virtual const FileInfo& info() const = 0;
  // Closes the file.
  virtual void Close() = 0;
};

// A file open for sequential writing, which takes the place of its path
// only when closed.
class OutputFile : public ByteSink {
 public:
  // Puts what was written in the place of the path, also after a failed
  // write (the path then holds what was written before it), and returns
  // the first failure of doing so. A success says the bytes were handed to
  // the system, not that they reached the disk.
  virtual SystemError Close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file for reading; null with `*error` set on failure
  // (a directory fails as kIsDirectory).
  virtual std::unique_ptr<InputFile> OpenForReading(const std::string& path,
                                                    SystemError* error) = 0;
  // Opens a file that replaces PATH when it is closed; until then PATH is as
  // it was, and stays so if the process is stopped by a signal. A symbolic
  // link at PATH is replaced itself, never written through. Null with
  // `*error` set on failure: kAccessDenied when PATH is `source` (by what it
  // is, through links), or a file that may not be written, or the directory
  // refuses the new file; kIsDirectory for a directory.
  virtual std::unique_ptr<OutputFile> OpenForWriting(const std::string& path,
                                                     const InputFile& source,
                                                     SystemError* error) = 0;
  // True when the directory part of `path` exists (the current directory
  // when the path names none).
  virtual bool DirectoryOfPathExists(const std::string& path) = 0;
  // The path of the one file that PATH names when the case of ASCII letters
  // is not told apart (see FindIgnoringCase in platform/directory.h); empty
  // when there is none, or several and none exactly.
  virtual std::string FindIgnoringCase(const std::string& path) = 0;
};

// The real file system of the platform. A new output gets the read and
// write bits of its source less the process's file creation mask.
std::unique_ptr<FileSystem> MakeSystemFileSystem();

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_FILES_H_
