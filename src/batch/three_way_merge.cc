/*
 * Merges two changed versions of a text line by line against their common base, using libgit2.
 * MergeThreeWays turns away texts it cannot merge, makes sure the library is initialized before
 * calling it, and copies the result into a MergeOutcome that owns its text. A failure leaves
 * `merged` unset and a reason in `error`.
 */
#include "batch/three_way_merge.h"

#include <git2.h>

#include <cstring>
#include <mutex>

namespace prg2zarvo {

namespace {

// The library's global state is made once and kept for the process.
void InitializeOnce() {
  static std::once_flag done;
  std::call_once(done, [] { git_libgit2_init(); });
}

// The input points at the bytes of `text` without copying them, so they must outlive the merge.
git_merge_file_input InputOf(std::string_view text) {
  git_merge_file_input input;
  git_merge_file_input_init(&input, GIT_MERGE_FILE_INPUT_VERSION);
  input.ptr = text.data();
  input.size = text.size();
  return input;
}

}  // namespace

MergeOutcome MergeThreeWays(std::string_view base, std::string_view ours, std::string_view theirs,
                            const MergeLabels& labels) {
  MergeOutcome outcome;
  // The merge takes a text holding a NUL byte for binary and gives no text
  // back for it.
  for (std::string_view text : {base, ours, theirs}) {
    if (text.find('\0') != std::string_view::npos) {
      outcome.error = "it holds a NUL byte, which a merge of lines cannot take";
      return outcome;
    }
  }
  InitializeOnce();
  const git_merge_file_input ancestor = InputOf(base);
  const git_merge_file_input our_input = InputOf(ours);
  const git_merge_file_input their_input = InputOf(theirs);
  git_merge_file_options options;
  git_merge_file_options_init(&options, GIT_MERGE_FILE_OPTIONS_VERSION);
  options.our_label = labels.ours.c_str();
  options.their_label = labels.theirs.c_str();
  options.flags = GIT_MERGE_FILE_STYLE_MERGE;
  git_merge_file_result result;
  std::memset(&result, 0, sizeof result);
  if (git_merge_file(&result, &ancestor, &our_input, &their_input, &options) != 0) {
    // Read before any other library call, which could replace the last error.
    const git_error* error = git_error_last();
    outcome.error = error != nullptr && error->message != nullptr ? error->message : "merge failed";
    return outcome;
  }
  outcome.merged = true;
  // A conflict still counts as merged: `clean` is then false, and the text holds both sides
  // between markers bearing the labels.
  outcome.clean = result.automergeable != 0;
  if (result.ptr != nullptr) outcome.text.assign(result.ptr, result.len);
  // The library allocated the text, so it is freed here, after the copy.
  git_merge_file_result_free(&result);
  return outcome;
}

}  // namespace prg2zarvo
