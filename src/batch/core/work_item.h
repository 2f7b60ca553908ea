// One work item a conversion leaves in an output: a warning line or
// placeholder it wrote, or an output line a warning is about (see
// collect/work_items.h for how they are found).
#ifndef PRG2ZARVO_BATCH_CORE_WORK_ITEM_H_
#define PRG2ZARVO_BATCH_CORE_WORK_ITEM_H_

#include <cstdint>
#include <string>

#include "batch/core/diagnostic.h"
#include "rules/rule.h"

namespace prg2zarvo {

struct WorkItem {
  Rule rule = Rule::kNone;  // kNone for a warning line of no rule
  Severity severity = Severity::kWarning;
  // What the diagnostic of its source line says, in the source's code page;
  // the line's own text behind its marks when no diagnostic says it.
  std::string message;
  std::string text;      // the output line as the conversion wrote it, without its line end
  long output_line = 0;  // where the conversion wrote it, from 1
  long source_line = 0;  // from 1
  std::string source_text;
  std::uint64_t fingerprint = 0;
  // Where it stands in the output as it is now (from 1); 0 when it is done.
  long line = 0;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CORE_WORK_ITEM_H_
