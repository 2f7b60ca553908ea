#include "batch/manifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "batch/content_hash.h"
#include "batch/diagnostics.h"
#include "batch/safe_file.h"

namespace prg2zarvo {

namespace {

constexpr std::string_view kHeader =
    "# prg2zarvo manifest 1: content hashes of the outputs written here";
constexpr std::string_view kHashPrefix = "xxh64:";

std::string EscapeName(std::string_view name) {
  std::string escaped;
  for (char c : name) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

bool UnescapeName(std::string_view text, std::string* name) {
  name->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *name += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\':
        *name += '\\';
        break;
      case 'n':
        *name += '\n';
        break;
      case 'r':
        *name += '\r';
        break;
      default:
        return false;
    }
  }
  return !name->empty();
}

}  // namespace

std::optional<std::uint64_t> Manifest::Find(const std::string& name) const {
  const auto it = entries_.find(name);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void Manifest::Record(const std::string& name, std::uint64_t hash) { entries_[name] = hash; }

std::string Manifest::Serialize() const {
  std::string text(kHeader);
  text += '\n';
  for (const auto& [name, hash] : entries_) {
    text += kHashPrefix;
    text += HashHex(hash);
    text += "  ";
    text += EscapeName(name);
    text += '\n';
  }
  return text;
}

bool Manifest::Parse(std::string_view text) {
  entries_.clear();
  bool first = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (first) {
      if (line != kHeader) return false;
      first = false;
      continue;
    }
    // "xxh64:" + 16 digits + two blanks + a name of at least one character.
    const std::size_t name_start = kHashPrefix.size() + 16 + 2;
    if (line.size() <= name_start || line.substr(0, kHashPrefix.size()) != kHashPrefix ||
        line.substr(name_start - 2, 2) != "  ") {
      continue;
    }
    std::uint64_t hash;
    std::string name;
    if (!ParseHashHex(line.substr(kHashPrefix.size(), 16), &hash)) continue;
    if (!UnescapeName(line.substr(name_start), &name)) continue;
    entries_[name] = hash;
  }
  return !first;
}

bool LoadManifest(const std::string& directory, Manifest* manifest, int* error) {
  *manifest = Manifest();
  const std::string path = JoinPath(directory, std::string(kManifestName));
  std::string text;
  const int status = ReadSmallFile(path, &text);
  if (status == ENOENT || status == ENOTDIR) return true;
  if (status != 0) {
    *error = status;
    return false;
  }
  manifest->Parse(text);
  return true;
}

bool SaveManifest(const std::string& directory, const Manifest& manifest, mode_t mode, int* error) {
  const std::string path = JoinPath(directory, std::string(kManifestName));
  const int status = ReplaceFileAtomically(path, manifest.Serialize(), mode);
  if (status != 0) {
    *error = status;
    return false;
  }
  return true;
}

std::vector<std::string> SaveManifests(
    const std::vector<std::pair<std::string, const Manifest*>>& manifests, mode_t mode) {
  std::vector<std::string> errors;
  auto fail = [&](const std::string& directory, int error) {
    errors.push_back(
        FormatFileError(JoinPath(directory, std::string(kManifestName)), ErrorText(error)));
  };
  struct Pending {
    const std::string* directory;
    std::unique_ptr<TemporaryFile> file;
  };
  std::vector<Pending> pending;
  std::vector<std::string> directories;
  for (const auto& [directory, manifest] : manifests) {
    auto file = std::make_unique<TemporaryFile>();
    int status = file->Create(JoinPath(directory, std::string(kManifestName)));
    if (status == 0) {
      FdSink sink(file->fd());
      const std::string text = manifest->Serialize();
      if (!sink.Write(text.data(), text.size())) status = errno;
    }
    if (status == 0) status = file->Complete(mode);
    if (status != 0) {
      fail(directory, status);
      continue;
    }
    pending.push_back({&directory, std::move(file)});
    directories.push_back(directory);
  }
  if (pending.empty()) return errors;
  int status = SyncFileSystems(directories);
  if (status != 0) {
    for (const Pending& entry : pending) fail(*entry.directory, status);
    return errors;
  }
  directories.clear();
  for (Pending& entry : pending) {
    status = entry.file->Rename();
    if (status != 0) {
      fail(*entry.directory, status);
    } else {
      directories.push_back(*entry.directory);
    }
  }
  status = SyncFileSystems(directories);
  if (status != 0) {
    for (const std::string& directory : directories) fail(directory, status);
  }
  return errors;
}

}  // namespace prg2zarvo
