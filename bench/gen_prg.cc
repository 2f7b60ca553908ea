// Writes generated program text for the benchmarks.
//
//   gen_prg [--seed N] [--size BYTES] [--profile P] [--kind KIND] [--output FILE]
//   gen_prg [--seed N] [--size BYTES] [--profile P] --tree DIR --files N [--modules M]
//
// P is "real" (the default: text like the programs people wrote, mostly
// lines the converter copies as they stand) or "adversarial" (text crowded
// with the rules' keys, two lines in five changed). KIND is "ordinary" (the
// default: whole lines of program text of the profile, at least BYTES long) or one of the slow
// lines ("blanks", "picture9", "picture!", "picture9.9", "replicate", "colour": one line of BYTES
// bytes followed by CR LF). --tree writes N ordinary files of about BYTES each into DIR, ten to a
// folder (DIR/d00/f0000.prg, ...); with --modules M those folders are shared out among M module
// folders (DIR/m0/d00/f0000.prg, DIR/m1/d01/f0010.prg, ...), as a larger application is. BYTES
// takes a K, M or G suffix. The same arguments always give the same bytes.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "prg_gen.h"

namespace {

using prg2zarvo::bench::ParseSize;
using prg2zarvo::bench::Profile;
using prg2zarvo::bench::ProgramGenerator;
using prg2zarvo::bench::SlowLine;

int Usage() {
  std::fputs(
      "usage: gen_prg [--seed N] [--size BYTES] [--profile P] [--kind KIND] [--output FILE]\n"
      "       gen_prg [--seed N] [--size BYTES] [--profile P] --tree DIR --files N [--modules M]\n"
      "P: real, adversarial\n"
      "KIND: ordinary, blanks, picture9, picture!, picture9.9, replicate, colour\n",
      stderr);
  return 2;
}

bool WriteAll(std::FILE* file, const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// Streams ordinary text in chunks, so that a 250 MB file needs little memory.
bool WriteOrdinary(std::FILE* file, std::uint64_t seed, std::size_t size, Profile profile) {
  ProgramGenerator generator(seed, profile);
  std::string chunk;
  std::size_t written = 0;
  while (written < size) {
    chunk.clear();
    const std::size_t want = size - written < (1u << 20) ? size - written : (1u << 20);
    written += generator.AppendLines(chunk, want);
    if (!WriteAll(file, chunk)) return false;
  }
  return true;
}

bool MakeDirectory(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

int WriteTree(const std::string& root, long files, long modules, std::uint64_t seed,
              std::size_t size, Profile profile) {
  if (!MakeDirectory(root)) {
    std::fprintf(stderr, "gen_prg: %s: %s\n", root.c_str(), std::strerror(errno));
    return 1;
  }
  for (long i = 0; i < files; ++i) {
    char module[32] = "";
    char folder[64];
    char name[32];
    if (modules > 0) {
      std::snprintf(module, sizeof module, "/m%ld", (i / 10) % modules);
      if (!MakeDirectory(root + module)) {
        std::fprintf(stderr, "gen_prg: %s%s: %s\n", root.c_str(), module, std::strerror(errno));
        return 1;
      }
    }
    std::snprintf(folder, sizeof folder, "%s/d%02ld", module, i / 10);
    // A few files use the upper-case extension, as DOS-era trees do.
    std::snprintf(name, sizeof name, i % 7 == 0 ? "/F%04ld.PRG" : "/f%04ld.prg", i);
    const std::string directory = root + folder;
    if (!MakeDirectory(directory)) {
      std::fprintf(stderr, "gen_prg: %s: %s\n", directory.c_str(), std::strerror(errno));
      return 1;
    }
    const std::string path = directory + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
      std::fprintf(stderr, "gen_prg: %s: %s\n", path.c_str(), std::strerror(errno));
      return 1;
    }
    // Sizes vary from half to one and a half of the given size.
    const std::size_t this_size =
        size / 2 + static_cast<std::size_t>((static_cast<std::uint64_t>(i) * 7919) % (size + 1));
    const bool ok =
        WriteOrdinary(file, seed * 1000003 + static_cast<std::uint64_t>(i), this_size, profile);
    if (std::fclose(file) != 0 || !ok) {
      std::fprintf(stderr, "gen_prg: %s: write failed\n", path.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = 1;
  std::size_t size = 1 << 20;
  std::string kind = "ordinary";
  std::string output;
  std::string tree;
  long files = 0;
  long modules = 0;
  Profile profile = Profile::kRealLike;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    if (arg == "--seed") {
      seed = std::strtoull(value, nullptr, 10);
    } else if (arg == "--size") {
      if (!ParseSize(value, &size)) return Usage();
    } else if (arg == "--profile") {
      if (!prg2zarvo::bench::ParseProfile(value, &profile)) return Usage();
    } else if (arg == "--kind") {
      kind = value;
    } else if (arg == "--output") {
      output = value;
    } else if (arg == "--tree") {
      tree = value;
    } else if (arg == "--files") {
      files = std::strtol(value, nullptr, 10);
    } else if (arg == "--modules") {
      modules = std::strtol(value, nullptr, 10);
    } else {
      return Usage();
    }
  }
  if (!tree.empty()) return WriteTree(tree, files, modules, seed, size, profile);

  SlowLine slow{};
  const bool is_slow = kind != "ordinary";
  if (is_slow && !prg2zarvo::bench::ParseSlowLine(kind, &slow)) return Usage();

  std::FILE* file = output.empty() ? stdout : std::fopen(output.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "gen_prg: %s: %s\n", output.c_str(), std::strerror(errno));
    return 1;
  }
  bool ok;
  if (is_slow) {
    ok = WriteAll(file, prg2zarvo::bench::MakeSlowLine(slow, size, seed) + "\r\n");
  } else {
    ok = WriteOrdinary(file, seed, size, profile);
  }
  if (std::fclose(file) != 0) ok = false;
  if (!ok) {
    std::fputs("gen_prg: write failed\n", stderr);
    return 1;
  }
  return 0;
}
