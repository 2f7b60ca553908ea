// Objects each thread keeps from call to call, for buffers whose storage is
// worth reusing.
#ifndef PRG2ZARVO_TEXT_THREAD_STRING_H_
#define PRG2ZARVO_TEXT_THREAD_STRING_H_

#include <string>

namespace prg2zarvo {

// Whether a thread's objects are destroyed when it ends, as the build says.
// Where the thread-local storage is freed before the thread's C++
// destructors run (mingw-w64 emulates it so), a thread_local object would
// be destroyed in freed memory: there the object is never destroyed, and
// each thread leaves one behind.
inline constexpr bool kThreadObjectsDestroyed = PRG2ZARVO_THREAD_OBJECTS_DESTROYED;

// The calling thread's `T` for `Tag` (one object per type, tag and thread),
// made on the thread's first call.
template <typename T, typename Tag = T>
T& ThreadObject() {
  if constexpr (kThreadObjectsDestroyed) {
    static thread_local T object;
    return object;
  } else {
    static thread_local T* object = nullptr;
    if (object == nullptr) object = new T;
    return *object;
  }
}

// The calling thread's string for `Tag`.
template <typename Tag>
std::string& ThreadString() {
  return ThreadObject<std::string, Tag>();
}

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_TEXT_THREAD_STRING_H_
