/*
 * Turns the name-to-hash records of an output directory into text and back, and moves that text
 * between memory and disk. Loading reads a size-limited file and hands it to Parse; saving writes
 * the text of Serialize to temporary files and renames them as one batch. Writer and reader share
 * the header, the hash prefix and a pair of escaping functions, so a change to the line layout has
 * to be made on both sides.
 */
#include "batch/manifest.h"

#include <memory>

#include "batch/content_hash.h"
#include "batch/file_error.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/temporary_file.h"

namespace prg2zarvo {

namespace {

// Parse compares the whole first line with this text, so changing one character makes existing
// manifests load as empty.
constexpr std::string_view kHeader =
    "# prg2zarvo manifest 1: content hashes of the outputs written here";
constexpr std::string_view kHashPrefix = "xxh64:";
// The most a manifest may hold: some hundred thousand outputs.
constexpr std::size_t kManifestLimit = 64 << 20;

// Escaping the backslash itself keeps names apart: a line feed becomes \n, while a backslash
// followed by the letter n becomes \\n.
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
    // Steps onto the character after the backslash; a backslash that ends the text has none, so
    // the name is refused.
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

RootedPath StateFolder(const RootedPath& directory) {
  return directory.Below(std::string(kStateFolderName));
}

RootedPath StatePath(const RootedPath& directory, std::string_view name) {
  return StateFolder(directory).Below(std::string(name));
}

std::string ShownStatePath(const std::string& directory, std::string_view name) {
  return JoinPath(JoinPath(directory, std::string(kStateFolderName)), std::string(name));
}

std::vector<std::string> Manifest::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, hash] : entries_) names.push_back(name);
  return names;
}

std::optional<std::uint64_t> Manifest::Find(const std::string& name) const {
  const auto it = entries_.find(name);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void Manifest::Record(const std::string& name, std::uint64_t hash) { entries_[name] = hash; }

std::string Manifest::Serialize() const {
  std::string text(kHeader);
  text += '\n';
  // The map iterates in name order, so equal records give identical text.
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
    // Without a further line feed, end is npos and substr takes all that remains, so an
    // unterminated last line is still read.
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (first) {
      if (line != kHeader) return false;
      first = false;
      continue;
    }
    // "xxh64:" + 16 digits + two blanks + a name of at least one character.
    const std::size_t name_start = kHashPrefix.size() + 16 + 2;
    // name_start is 6 + 16 + 2 = 24, with the blanks at 22 and 23. The length is tested first
    // because the substr calls below rely on it, and a line of exactly 24 characters has no name.
    if (line.size() <= name_start || line.substr(0, kHashPrefix.size()) != kHashPrefix ||
        line.substr(name_start - 2, 2) != "  ") {
      continue;
    }
    std::uint64_t hash;
    std::string name;
    if (!ParseHashHex(line.substr(kHashPrefix.size(), 16), &hash)) continue;
    if (!UnescapeName(line.substr(name_start), &name)) continue;
    // When a name occurs twice, the later line wins.
    entries_[name] = hash;
  }
  // Empty text never reaches the header test and gives false; a header alone gives true with no
  // entries.
  return !first;
}

SystemError LoadManifest(const RootedPath& directory, Manifest* manifest, bool* older,
                         std::string* failed_path) {
  *manifest = Manifest();
  *older = false;
  // Only these two kinds count as absence. Any other error is returned, so an unreadable manifest
  // in the state folder does not fall back to the older one.
  auto missing = [](const SystemError& error) {
    return error.kind() == ErrorKind::kNotFound || error.kind() == ErrorKind::kPathNotFound;
  };
  std::string text;
  *failed_path = JoinPath(std::string(kStateFolderName), std::string(kManifestName));
  SystemError error = ReadStateFile(StatePath(directory, kManifestName), kManifestLimit, &text);
  if (missing(error)) {
    *failed_path = std::string(kOlderManifestName);
    error = ReadStateFile(directory.Below(*failed_path), kManifestLimit, &text);
    if (missing(error)) return SystemError();
    *older = !error;
  }
  if (error) return error;
  // The result is not used: text without the header leaves the manifest empty and the load still
  // succeeds.
  manifest->Parse(text);
  return SystemError();
}

std::vector<std::string> SaveManifests(const std::vector<ManifestToSave>& manifests,
                                       unsigned mode) {
  std::vector<std::string> errors;
  auto fail = [&](const ManifestToSave& entry, const SystemError& error) {
    errors.push_back(FormatFileError(ShownStatePath(entry.shown, kManifestName), ErrorText(error)));
  };
  // Points into the caller's vector, and owns the temporary file until the batch ends.
  struct Pending {
    const ManifestToSave* entry;
    std::unique_ptr<TemporaryFile> file;
  };
  std::vector<Pending> pending;
  std::vector<RootedPath> directories;
  for (const ManifestToSave& entry : manifests) {
    auto file = std::make_unique<TemporaryFile>();
    SystemError error = file->Create(StatePath(entry.directory, kManifestName));
    if (!error) {
      const std::string text = entry.manifest->Serialize();
      if (!file->file().Write(text.data(), text.size())) error = file->file().error();
    }
    if (!error) error = file->Complete(mode);
    if (error) {
      fail(entry, error);
      continue;
    }
    pending.push_back({&entry, std::move(file)});
    directories.push_back(StateFolder(entry.directory));
  }
  if (pending.empty()) return errors;
  // The contents must reach the disk before any rename, or a crash could leave the manifest's name
  // on incomplete data. If this fails, nothing is renamed and each pending entry is reported.
  SystemError error = SyncFileSystems(directories);
  if (error) {
    for (const Pending& each : pending) fail(*each.entry, error);
    return errors;
  }
  std::vector<const ManifestToSave*> renamed;
  // Reused for the second flush, which covers only the folders where a rename succeeded.
  directories.clear();
  for (Pending& each : pending) {
    error = each.file->Rename();
    if (error) {
      fail(*each.entry, error);
    } else {
      renamed.push_back(each.entry);
      directories.push_back(StateFolder(each.entry->directory));
    }
  }
  error = SyncFileSystems(directories);
  if (error) {
    // These are reported although already renamed, and returning here keeps the older manifests
    // until the renames are known to be durable.
    for (const ManifestToSave* entry : renamed) fail(*entry, error);
    return errors;
  }
  // The records are safe in the state folder: the older manifest goes.
  for (const ManifestToSave* entry : renamed) {
    if (!entry->older) continue;
    File directory;
    // A failed removal only adds an error line: LoadManifest looks in the state folder first, so
    // the leftover is not read while the new manifest exists.
    error = OpenFileBelow(entry->directory, FileAccess::kNamesIn, Links::kNotFollowed, &directory);
    if (!error) error = RemoveFileIn(directory, std::string(kOlderManifestName));
    if (error) {
      errors.push_back(FormatFileError(JoinPath(entry->shown, std::string(kOlderManifestName)),
                                       ErrorText(error)));
    }
  }
  return errors;
}

}  // namespace prg2zarvo
