// A string each thread keeps from call to call, for a buffer whose storage
// is worth reusing.
#ifndef PRG2ZARVO_TEXT_THREAD_STRING_H_
#define PRG2ZARVO_TEXT_THREAD_STRING_H_

#include <string>

namespace prg2zarvo {

// The calling thread's string for `Tag` (one string per tag and thread).
// With mingw-w64, whose emulated thread-local storage is freed before the
// thread's C++ destructors run, a thread_local string would be destroyed
// in freed memory: there the string is never destroyed, and each thread
// leaves one behind.
template <typename Tag>
std::string& ThreadString() {
#ifdef __MINGW32__
  static thread_local std::string* string = nullptr;
  if (string == nullptr) string = new std::string;
  return *string;
#else
  static thread_local std::string string;
  return string;
#endif
}

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_TEXT_THREAD_STRING_H_
