#include "rules/output_sink.h"

namespace prg2zarvo {

std::string_view RuleId(Rule rule) {
  switch (rule) {
    case Rule::kNone: return {};
    case Rule::kPictureFunction: return "picture-function";
    case Rule::kPictureLogical: return "picture-logical";
    case Rule::kPictureYesNo: return "picture-yes-no";
    case Rule::kPictureUnsplit: return "picture-unsplit";
    case Rule::kUnloadName: return "unload-name";
    case Rule::kSelectAlias: return "select-alias";
    case Rule::kCloseTableAlias: return "close-table-alias";
    case Rule::kLinkOperands: return "link-operands";
    case Rule::kColourKept: return "colour-kept";
    case Rule::kPackRemoved: return "pack-removed";
    case Rule::kZapRemoved: return "zap-removed";
    case Rule::kSetDeletedRemoved: return "set-deleted-removed";
    case Rule::kSetSafetyRemoved: return "set-safety-removed";
    case Rule::kSetScoreboardRemoved: return "set-scoreboard-removed";
    case Rule::kLfLineEnds: return "lf-line-ends";
    case Rule::kAbbreviatedKeyword: return "abbreviated-keyword";
    case Rule::kLineDropped: return "line-dropped";
  }
  return {};
}

}  // namespace prg2zarvo
