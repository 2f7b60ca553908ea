// What temporary files do alike on every platform: their names, the commit
// that completes and renames one, and a file replaced through one. Built on
// the platform's interfaces alone, into each platform's implementation.
#include "platform/temporary_file.h"

#include <atomic>
#include <chrono>

namespace prg2zarvo {

std::string NewTemporaryFileName(std::uint64_t process_id) {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t x =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (process_id << 40) ^ (counter.fetch_add(1) * 0x9e3779b97f4a7c15ULL);
  // splitmix64's finaliser spreads every input bit over the output.
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  x ^= x >> 31;
  static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string name(kTemporaryFilePrefix);
  for (std::size_t i = 0; i < kTemporaryFileRandomCharacters; ++i) {
    name += kAlphabet[x % 62];
    x /= 62;
  }
  return name;
}

SystemError TemporaryFile::Commit(unsigned permissions, Durability durability) {
  SystemError error = file_.SetPermissions(permissions);
  if (!error && durability == Durability::kSynced) error = file_.FlushToDisk();
  if (!error) error = Rename();
  if (error) {
    Discard();
    return error;
  }
  return durability == Durability::kSynced ? SyncDirectory(target_.Parent()) : SystemError();
}

SystemError ReplaceFileAtomically(const RootedPath& path, std::string_view content,
                                  unsigned permissions, Durability durability) {
  TemporaryFile temporary;
  const SystemError error = temporary.Create(path);
  if (error) return error;
  if (!temporary.file().Write(content.data(), content.size())) return temporary.file().error();
  return temporary.Commit(permissions, durability);
}

}  // namespace prg2zarvo
