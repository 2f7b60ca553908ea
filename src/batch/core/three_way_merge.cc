#include "batch/core/three_way_merge.h"

#include <git2.h>

#include <cstring>
#include <mutex>

#include "platform/shared_library.h"

namespace prg2zarvo {

namespace {

// The shared libgit2 the build names, loaded on the first merge, so that a
// run that merges nothing, and the interactive program, never map it and
// the libraries it needs; empty where the build has none.
constexpr char kLibgit2Name[] = PRG2ZARVO_LIBGIT2_NAME;

// The functions of libgit2 a merge calls.
struct Libgit2 {
  decltype(&git_libgit2_init) init = nullptr;
  decltype(&git_merge_file_input_init) input_init = nullptr;
  decltype(&git_merge_file_options_init) options_init = nullptr;
  decltype(&git_merge_file) merge_file = nullptr;
  decltype(&git_merge_file_result_free) result_free = nullptr;
  decltype(&git_error_last) error_last = nullptr;
  std::string error;  // why it could not be loaded; empty once it was
};

template <typename Function>
bool Find(const SharedLibrary& library, const char* name, Function* function, std::string* error) {
  *function = reinterpret_cast<Function>(library.Function(name, error));
  return *function != nullptr;
}

const Libgit2& LoadedLibgit2() {
  static Libgit2 loaded;
  static std::once_flag done;
  std::call_once(done, [] {
    std::string& error = loaded.error;
    static SharedLibrary library;
    const bool found = library.Load(kLibgit2Name, &error) &&
                       Find(library, "git_libgit2_init", &loaded.init, &error) &&
                       Find(library, "git_merge_file_input_init", &loaded.input_init, &error) &&
                       Find(library, "git_merge_file_options_init", &loaded.options_init, &error) &&
                       Find(library, "git_merge_file", &loaded.merge_file, &error) &&
                       Find(library, "git_merge_file_result_free", &loaded.result_free, &error) &&
                       Find(library, "git_error_last", &loaded.error_last, &error);
    if (!found) {
      error = "libgit2 cannot be loaded: " + error;
      return;
    }
    loaded.init();
    error.clear();
  });
  return loaded;
}

}  // namespace

MergeOutcome MergeThreeWays(std::string_view base, std::string_view ours, std::string_view theirs,
                            const MergeLabels& labels, ConflictStyle style) {
  MergeOutcome outcome;
  if (kLibgit2Name[0] == '\0') {
    outcome.error = "this build of prg2zarvo has no libgit2 to merge with";
    return outcome;
  }
  // The merge takes a text holding a NUL byte for binary and gives no text
  // back for it.
  for (std::string_view text : {base, ours, theirs}) {
    if (text.find('\0') != std::string_view::npos) {
      outcome.error = "it holds a NUL byte, which a merge of lines cannot take";
      return outcome;
    }
  }
  const Libgit2& git = LoadedLibgit2();
  if (!git.error.empty()) {
    outcome.error = git.error;
    return outcome;
  }
  git_merge_file_input inputs[3];
  const std::string_view texts[3] = {base, ours, theirs};
  for (int i = 0; i < 3; ++i) {
    git.input_init(&inputs[i], GIT_MERGE_FILE_INPUT_VERSION);
    inputs[i].ptr = texts[i].data();
    inputs[i].size = texts[i].size();
  }
  git_merge_file_options options;
  git.options_init(&options, GIT_MERGE_FILE_OPTIONS_VERSION);
  options.our_label = labels.ours.c_str();
  options.their_label = labels.theirs.c_str();
  options.ancestor_label = labels.base.c_str();
  options.flags =
      style == ConflictStyle::kDiff3 ? GIT_MERGE_FILE_STYLE_DIFF3 : GIT_MERGE_FILE_STYLE_MERGE;
  git_merge_file_result result;
  std::memset(&result, 0, sizeof result);
  if (git.merge_file(&result, &inputs[0], &inputs[1], &inputs[2], &options) != 0) {
    const git_error* error = git.error_last();
    outcome.error = error != nullptr && error->message != nullptr ? error->message : "merge failed";
    return outcome;
  }
  outcome.merged = true;
  outcome.clean = result.automergeable != 0;
  if (result.ptr != nullptr) outcome.text.assign(result.ptr, result.len);
  git.result_free(&result);
  return outcome;
}

}  // namespace prg2zarvo
