// Libraries loaded with LoadLibraryExW, looked for only beside the
// executable and in the system's own directory: never in the current
// directory or along PATH, where anyone who can write there could plant a
// library of that name.
#include "platform/shared_library.h"

#include "platform/system_error.h"
#include "windows/windows_io.h"

namespace prg2zarvo {

bool SharedLibrary::Load(const std::string& name, std::string* error) {
  const HMODULE module =
      ::LoadLibraryExW(Widen(name).c_str(), nullptr,
                       LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) {
    *error = name + ": " + ErrorText(LastError());
    return false;
  }
  handle_ = reinterpret_cast<void*>(module);
  return true;
}

void* SharedLibrary::Function(const char* name, std::string* error) const {
  const FARPROC address =
      handle_ != nullptr ? ::GetProcAddress(static_cast<HMODULE>(handle_), name) : nullptr;
  if (address == nullptr) {
    *error = std::string(name) + ": " +
             (handle_ != nullptr ? ErrorText(LastError()) : std::string("no library loaded"));
    return nullptr;
  }
  return reinterpret_cast<void*>(address);
}

}  // namespace prg2zarvo
