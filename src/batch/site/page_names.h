// The names of the review site's pages: the fixed pages and one page per
// source file, each a plain file name inside the site's directory.
#ifndef PRG2ZARVO_BATCH_SITE_PAGE_NAMES_H_
#define PRG2ZARVO_BATCH_SITE_PAGE_NAMES_H_

#include <string>
#include <string_view>
#include <vector>

namespace prg2zarvo {

inline constexpr char kIndexPageName[] = "index.html";
inline constexpr char kRulesPageName[] = "rules.html";

// The page of one rule, which lists where it occurs: "rule-" and its id,
// then ".html".
std::string RulePageName(std::string_view rule_id);

// The id of a folder's part of the index: "d-" and the folder written as
// PageFileName writes a path, without ".html".
std::string FolderAnchor(std::string_view folder);

// The page name of a source path: the path with leading slashes dropped,
// letters, digits, '-' and '.' kept, each '/' written "__" and every other
// byte (and a leading '.') "_XX" in hex, then ".html". Never holds a '/',
// never starts with '.', so it names a file inside the site's directory. A
// name that would be longer than a file name may be is cut and ends in a
// hash of the whole path.
std::string PageFileName(std::string_view path);

// Page names for `paths`, in the same order: PageFileName made unique without
// regard to letter case (so that the site survives a copy to a file system
// that ignores it) by "-2", "-3" ... ahead of ".html", and never the name of
// the index, the rules page or a rule's page.
std::vector<std::string> AssignPageNames(const std::vector<std::string>& paths);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_SITE_PAGE_NAMES_H_
