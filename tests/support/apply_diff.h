// A plain applier of unified diffs, to check ours without the real tools
// (the end-to-end tests use patch and git themselves).
#ifndef PRG2ZARVO_TESTS_SUPPORT_APPLY_DIFF_H_
#define PRG2ZARVO_TESTS_SUPPORT_APPLY_DIFF_H_

#include <string>
#include <string_view>

namespace prg2zarvo::test_support {

// Applies the hunks of a unified diff of one file to `old_text` as patch
// does without fuzz: lines are bytes up to a line feed, every context and
// removed line must match the old text where its hunk's range says, the
// ranges' counts must match the hunk's lines, and "\ No newline at end of
// file" takes the line feed off the line before it (which, for an old
// line, must be the last). Lines ahead of the first "@@" are skipped.
// Returns false, with the reason in `*error`, when it does not apply.
bool ApplyDiff(std::string_view diff, std::string_view old_text, std::string* new_text,
               std::string* error);

}  // namespace prg2zarvo::test_support

#endif  // PRG2ZARVO_TESTS_SUPPORT_APPLY_DIFF_H_
