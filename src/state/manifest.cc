/*
 * Reads and writes the manifest as text and holds its records in a map by output name. Serialize
 * and Parse mirror each other: a header, then for each output a hash line, which conflict and
 * settings lines naming the same output may follow. LoadManifest finds the file, in the state
 * folder or else in its older place, and hands the text to Parse; a missing file gives an empty
 * manifest, other failures a message.
 */
#include "state/manifest.h"

#include <algorithm>
#include <memory>

#include "platform/file.h"
#include "platform/paths.h"
#include "state/content_hash.h"

namespace prg2zarvo {

namespace {

constexpr std::string_view kHeader =
    "# prg2zarvo manifest 1: content hashes of the outputs written here";
constexpr std::string_view kHashPrefix = "xxh64:";
// The line after a record that says its output holds a merge's conflicts.
constexpr std::string_view kConflictPrefix = "conflict  ";
// The line after a record that names the settings its output was made with.
constexpr std::string_view kSettingsPrefix = "settings ";
// The most a manifest may hold: some hundred thousand outputs.
constexpr std::size_t kManifestLimit = 64 << 20;

// A line feed left as it is would end the record's line early. The backslash is doubled so that a
// name holding a backslash and an "n" is not read back as a line feed.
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
    // A backslash with nothing behind it is refused, as is any escape EscapeName does not write.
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

// TEXT read from a file, with what is not a printable character of ASCII
// shown as "?": for a message.
std::string Printable(std::string_view text) {
  std::string shown;
  // Bytes above 127 become "?" whether char is signed (they are negative then) or not. A blank
  // becomes "?" too.
  for (char c : text) shown += c > ' ' && c < 127 ? c : '?';
  return shown;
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
  for (const auto& [name, record] : entries_) names.push_back(name);
  return names;
}

std::optional<std::uint64_t> Manifest::Find(const std::string& name) const {
  const auto it = entries_.find(name);
  if (it == entries_.end()) return std::nullopt;
  return it->second.hash;
}

// The pointer leads into the map: it holds while other names are added or dropped, but not after
// this one is dropped or Parse is called.
const ManifestRecord* Manifest::FindRecord(const std::string& name) const {
  const auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

bool Manifest::HasConflict(const std::string& name) const {
  const auto it = entries_.find(name);
  return it != entries_.end() && it->second.conflict;
}

void Manifest::Record(const std::string& name, std::uint64_t hash, bool conflict) {
  // This replaces the whole record, so settings kept for the name go back to the defaults; the
  // overload taking a ManifestRecord keeps them.
  entries_[name] = {hash, conflict, {}};
}

// The map is ordered by name, so equal records give the same text whatever order they were
// recorded in.
std::string Manifest::Serialize() const {
  std::string text(kHeader);
  text += '\n';
  for (const auto& [name, record] : entries_) {
    text += kHashPrefix;
    text += HashHex(record.hash);
    text += "  ";
    text += EscapeName(name);
    text += '\n';
    // A line of its own, which a reader that knows no conflicts passes over.
    if (record.conflict) {
      text += kConflictPrefix;
      text += EscapeName(name);
      text += '\n';
    }
    if (!record.settings.IsDefault()) {
      text += kSettingsPrefix;
      text += SerializeOutputSettings(record.settings);
      text += "  ";
      text += EscapeName(name);
      text += '\n';
    }
  }
  return text;
}

// Conflict and settings lines are gathered first and applied once all records are read, so their
// place in the text does not matter and a repeated record cannot wipe them. The header is checked
// before any record, so a refused text leaves the manifest empty.
std::string Manifest::Parse(std::string_view text, std::vector<long>* dropped) {
  entries_.clear();
  std::vector<std::string> conflicts;
  std::vector<std::pair<std::string, OutputSettings>> settings;
  auto drop = [dropped](long line) {
    if (dropped != nullptr) dropped->push_back(line);
  };
  long number = 0;
  // The test of `number` lets an empty text through once, so that it is refused for its missing
  // header.
  while (!text.empty() || number == 0) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (++number == 1) {
      if (line == kHeader) continue;
      // `start` is the header up to its version, 21 characters. For "# prg2zarvo manifest 2: ..."
      // the colon is at 22, so the version shown is 22 - 21 = 1 character, "2". Without a colon at
      // most 40 - 21 = 19 characters are shown. `start` holds no colon itself, so the subtraction
      // cannot go below zero.
      const std::string_view start = kHeader.substr(0, kHeader.find(" 1:") + 1);
      if (line.substr(0, start.size()) == start) {
        const std::string_view version =
            line.substr(start.size(), std::min<std::size_t>(line.find(':'), 40) - start.size());
        return "its header names manifest version " + Printable(version) +
               ", which this prg2zarvo cannot read";
      }
      return "not a prg2zarvo manifest (its first line is not a manifest's header)";
    }
    // One blank line at the very end is passed over; a blank line elsewhere is dropped and
    // counted.
    if (line.empty() && text.empty()) break;
    std::string name;
    if (line.substr(0, kConflictPrefix.size()) == kConflictPrefix) {
      if (UnescapeName(line.substr(kConflictPrefix.size()), &name) && IsNameInDirectory(name)) {
        conflicts.push_back(std::move(name));
      } else {
        drop(number);
      }
      continue;
    }
    if (line.substr(0, kSettingsPrefix.size()) == kSettingsPrefix) {
      const std::string_view rest = line.substr(kSettingsPrefix.size());
      // The list of settings holds no blanks, so the first pair ends it, and further pairs belong
      // to the name. An empty list is refused by the IsDefault test, as Serialize writes no line
      // for the defaults.
      const std::size_t blanks = rest.find("  ");
      OutputSettings made_with;
      if (blanks != std::string_view::npos &&
          ParseOutputSettings(rest.substr(0, blanks), &made_with) && !made_with.IsDefault() &&
          UnescapeName(rest.substr(blanks + 2), &name) && IsNameInDirectory(name)) {
        settings.emplace_back(std::move(name), made_with);
      } else {
        drop(number);
      }
      continue;
    }
    // "xxh64:" + 16 digits + two blanks + a name of at least one character.
    const std::size_t name_start = kHashPrefix.size() + 16 + 2;
    std::uint64_t hash;
    // A name starts at 6 + 16 + 2 = 24, so a line needs 25 characters. The size is tested first
    // because substr throws when it starts past the end.
    if (line.size() <= name_start || line.substr(0, kHashPrefix.size()) != kHashPrefix ||
        line.substr(name_start - 2, 2) != "  " ||
        !ParseHashHex(line.substr(kHashPrefix.size(), 16), &hash) ||
        !UnescapeName(line.substr(name_start), &name) || !IsNameInDirectory(name)) {
      drop(number);
      continue;
    }
    // When a name is recorded twice, the later line wins.
    entries_[name] = {hash, false, {}};
  }
  // A conflict counts only for an output recorded.
  for (const std::string& name : conflicts) {
    const auto it = entries_.find(name);
    if (it != entries_.end()) it->second.conflict = true;
  }
  for (const auto& [name, made_with] : settings) {
    const auto it = entries_.find(name);
    if (it != entries_.end()) it->second.settings = made_with;
  }
  return std::string();
}

LoadedManifest LoadManifest(const RootedPath& directory) {
  return LoadManifest(SystemDisk(), directory);
}

LoadedManifest LoadManifest(Disk& disk, const RootedPath& directory) {
  LoadedManifest loaded;
  auto missing = [](const SystemError& error) {
    return error.kind() == ErrorKind::kNotFound || error.kind() == ErrorKind::kPathNotFound;
  };
  std::string text;
  loaded.path = JoinPath(std::string(kStateFolderName), std::string(kManifestName));
  SystemError error =
      disk.ReadStateFile(StatePath(directory, kManifestName), kManifestLimit, &text);
  // Only a missing file leads to the older place. A manifest that is there but cannot be read is a
  // failure, so older records never stand in for it.
  if (missing(error)) {
    loaded.path = std::string(kOlderManifestName);
    error = disk.ReadStateFile(directory.Below(loaded.path), kManifestLimit, &text);
    if (missing(error)) {
      loaded.path.clear();
      return loaded;
    }
    // On a failure here `path` still names the older file, for the message.
    loaded.older = !error;
  }
  if (error) {
    loaded.failure = ErrorText(error);
    return loaded;
  }
  loaded.failure = loaded.manifest.Parse(text, &loaded.dropped);
  return loaded;
}

}  // namespace prg2zarvo
