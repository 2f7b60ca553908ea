// A real full disk for the tests that need one: a small file system of its
// own, mounted where the test says, seen by the test and the children it
// starts and by nothing else on the machine.
#ifndef PRG2ZARVO_TESTS_SUPPORT_SMALL_DISK_H_
#define PRG2ZARVO_TESTS_SUPPORT_SMALL_DISK_H_

#include <cstddef>
#include <string>

namespace prg2zarvo::test_support {

class SmallDisk {
 public:
  // Mounts a file system of `bytes` bytes (rounded up to pages) at PATH,
  // which is created, in a mount namespace of this process's own. Only
  // root can do so; ok() tells whether it worked.
  SmallDisk(const std::string& path, std::size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool ok() const { return mounted_; }
  // Takes all the room left but `room` bytes with a file of its own, which
  // it removes with the disk.
  void Fill(std::size_t room = 0);

 private:
  std::string path_;
  bool mounted_ = false;
};

}  // namespace prg2zarvo::test_support

#endif  // PRG2ZARVO_TESTS_SUPPORT_SMALL_DISK_H_
