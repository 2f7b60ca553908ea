// Libraries loaded while the program runs, only once something needs them,
// so that a run that never does pays neither their start-up nor their
// memory.
#ifndef PRG2ZARVO_PLATFORM_SHARED_LIBRARY_H_
#define PRG2ZARVO_PLATFORM_SHARED_LIBRARY_H_

#include <string>

namespace prg2zarvo {

// A library loaded for the rest of the process; never unloaded.
class SharedLibrary {
 public:
  // Loads the library NAME (a file name as the platform's loader takes it,
  // or a path). Returns false with `*error` set when it cannot.
  bool Load(const std::string& name, std::string* error);
  // The address of the function NAME in it; null, with `*error` set, when
  // it has none.
  void* Function(const char* name, std::string* error) const;

 private:
  void* handle_ = nullptr;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_SHARED_LIBRARY_H_
