/*
 * Mounts a tmpfs of limited size in a mount namespace private to the process, and fills it on
 * request. A failed step in the constructor leaves mounted_ false, and the destructor then
 * unmounts nothing.
 */
#include "support/small_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace prg2zarvo::test_support {

namespace {

// Gives this process a mount namespace of its own, once, in which mounts
// do not spread back to the machine's.
bool OwnMountNamespace() {
  // The static keeps the first outcome, failure included, and all later disks share the one
  // namespace.
  static const bool own = ::unshare(CLONE_NEWNS) == 0 &&
                          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return own;
}

}  // namespace

SmallDisk::SmallDisk(const std::string& path, std::size_t bytes) : path_(path) {
  // mkdir fails on an existing path, so `path` must be new.
  if (::geteuid() != 0 || ::mkdir(path.c_str(), 0777) != 0 || !OwnMountNamespace()) return;
  // 5000 bytes become 8192, two pages.
  const std::string options = "size=" + std::to_string((bytes + 4095) / 4096 * 4096);
  mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
  if (mounted_) ::chmod(path.c_str(), 0777);
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

void SmallDisk::Fill(std::size_t room) {
  const int fd = ::open((path_ + "/.filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd < 0) return;
  const std::vector<char> block(4096, 'f');
  for (;;) {
    struct statvfs space;
    if (::fstatvfs(fd, &space) != 0) break;
    const std::size_t left = static_cast<std::size_t>(space.f_bavail) * space.f_frsize;
    if (left <= room) break;
    // With 4096 bytes left and a room of 1000, 3096 are written; the space is then asked anew.
    const std::size_t n = std::min(block.size(), left - room);
    if (::write(fd, block.data(), n) <= 0) break;
  }
  ::close(fd);
}

}  // namespace prg2zarvo::test_support
