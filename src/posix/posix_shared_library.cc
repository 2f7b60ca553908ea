#include <dlfcn.h>

#include "platform/shared_library.h"

namespace prg2zarvo {

bool SharedLibrary::Load(const std::string& name, std::string* error) {
  // Its symbols stay its own, so that they never stand in for others'.
  handle_ = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = ::dlerror();
    *error = reason != nullptr ? reason : name + ": cannot be loaded";
  }
  return handle_ != nullptr;
}

void* SharedLibrary::Function(const char* name, std::string* error) const {
  ::dlerror();
  void* address = handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
  if (address == nullptr) {
    const char* reason = ::dlerror();
    *error = reason != nullptr ? reason : std::string(name) + ": not found";
  }
  return address;
}

}  // namespace prg2zarvo
