// What the Win32 implementation shares: UTF-8 paths turned into the wide
// paths the system takes, GetLastError turned into the platform's error
// value, and a handle's description as the platform's FileInfo.
#ifndef PRG2ZARVO_WINDOWS_WINDOWS_IO_H_
#define PRG2ZARVO_WINDOWS_WINDOWS_IO_H_

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/system_error.h"

namespace prg2zarvo {

// UTF-8 to UTF-16 and back; bytes that are not UTF-8 become U+FFFD.
std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

// PATH as the wide-character calls take it: separators turned into
// backslashes and, for a path that is not relative, the "\\?\" prefix that
// lifts the limit of MAX_PATH characters ("." and ".." resolved first,
// since the system no longer does so behind the prefix).
std::wstring SystemPath(const std::string& path);

// The path of an open file or directory, as SystemPath gives one: the
// path it was opened by where that was noted (see NotePathOfHandle), else
// what the system tells.
bool PathOfHandle(HANDLE handle, std::wstring* path);

// Notes that the directory `handle` was opened by the system path PATH,
// until File::Close closes it. GetFinalPathNameByHandleW, which is the one
// other way to learn it, fails past MAX_PATH characters under Wine.
void NotePathOfHandle(HANDLE handle, const std::wstring& path);

// The error value for a Win32 error code, and for GetLastError().
SystemError WinError(DWORD error);
SystemError LastError();

// How an open handle describes its file.
SystemError InfoOfHandle(HANDLE handle, FileInfo* info);

// The CreateFileW arguments for `access`.
struct OpenMode {
  DWORD desired = 0;
  DWORD disposition = OPEN_EXISTING;
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
};
OpenMode OpenModeOf(FileAccess access);

// Opens PATH (a system path) as CreateFileW does, sharing everything that
// POSIX shares (reading, writing, renaming and removing while open);
// `no_follow` opens a reparse point itself. Returns INVALID_HANDLE_VALUE
// with GetLastError set.
HANDLE OpenSystemPath(const std::wstring& path, const OpenMode& mode, bool no_follow);

// The system path of PATH, its directories reached as OpenFileBelow reaches
// them (none through a link); its last component is not looked at.
SystemError SystemPathBelow(const RootedPath& path, std::wstring* system_path);
// The same for a directory, reached to its last component.
SystemError SystemDirectoryBelow(const RootedPath& directory, std::wstring* system_path);

// True for the attributes of a reparse point that is a link (a symbolic
// link or a junction).
bool IsLinkAttributes(DWORD attributes);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_WINDOWS_WINDOWS_IO_H_
