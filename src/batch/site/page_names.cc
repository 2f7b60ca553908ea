#include "batch/site/page_names.h"

#include <unordered_map>
#include <unordered_set>

#include "rules/rule.h"
#include "state/content_hash.h"

namespace prg2zarvo {

namespace {

constexpr std::string_view kPageSuffix = ".html";
// Well below the 255 bytes a file name may have, with room for "-N" and
// the temporary file's ".NAME.prg2zarvo-tmp-XXXXXX" while it is written.
constexpr std::size_t kMaxStem = 200;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// `path` as a name that holds letters, digits, '-', '.' and '_' only (see
// PageFileName), without the suffix.
std::string PageStem(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string_view rest = path;
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  std::string stem;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(rest[i]);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || (c == '.' && i > 0);
    if (plain) {
      stem += static_cast<char>(c);
    } else if (c == '/') {
      stem += "__";
    } else {
      stem += '_';
      stem += kHex[c >> 4];
      stem += kHex[c & 15];
    }
  }
  if (stem.empty()) stem = "_";
  if (stem.size() > kMaxStem) {
    stem.resize(kMaxStem - 17);
    stem += '-';
    stem += HashHex(HashBytes(path));
  }
  return stem;
}

}  // namespace

std::string PageFileName(std::string_view path) {
  return PageStem(path) + std::string(kPageSuffix);
}

std::string RulePageName(std::string_view rule_id) {
  return "rule-" + std::string(rule_id) + std::string(kPageSuffix);
}

std::string FolderAnchor(std::string_view folder) { return "d-" + PageStem(folder); }

std::vector<std::string> AssignPageNames(const std::vector<std::string>& paths) {
  std::vector<std::string> names;
  names.reserve(paths.size());
  for (const std::string& path : paths) names.push_back(PageFileName(path));

  // A name is kept when no other file and no fixed page has it in any
  // letter case; of names that are shared, the first keeps it.
  std::unordered_map<std::string, int> uses;
  for (const std::string& name : names) ++uses[Lower(name)];
  std::unordered_set<std::string> fixed = {kIndexPageName, kRulesPageName};
  for (const RuleInfo& rule : ReportedRules()) fixed.insert(Lower(RulePageName(rule.id)));
  std::unordered_set<std::string> taken = fixed;
  for (const auto& [lower, count] : uses) {
    if (count == 1) taken.insert(lower);
  }
  std::unordered_set<std::string> first_given;
  for (std::string& name : names) {
    const std::string lower = Lower(name);
    if (uses[lower] == 1 && fixed.count(lower) == 0) continue;
    if (uses[lower] > 1 && first_given.insert(lower).second && taken.insert(lower).second) {
      continue;
    }
    const std::string stem = name.substr(0, name.size() - kPageSuffix.size());
    for (int n = 2;; ++n) {
      std::string candidate = stem + "-" + std::to_string(n) + std::string(kPageSuffix);
      if (taken.insert(Lower(candidate)).second) {
        name = std::move(candidate);
        break;
      }
    }
  }
  return names;
}

}  // namespace prg2zarvo
