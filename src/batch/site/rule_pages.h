// The review site's page of each rule: what the rule means, how often it
// occurs, and every occurrence, grouped by file, linked to its line on the
// file's page.
#ifndef PRG2ZARVO_BATCH_SITE_RULE_PAGES_H_
#define PRG2ZARVO_BATCH_SITE_RULE_PAGES_H_

#include <cstddef>
#include <string>
#include <vector>

#include "batch/core/file_result.h"
#include "batch/core/spill.h"
#include "platform/byte_stream.h"
#include "rules/rule.h"

namespace prg2zarvo {

// Gathers the occurrences of every rule file by file, in SpillBuffers of
// `memory_limit` bytes each, so that a run of any size costs a bounded
// amount of memory.
class RuleOccurrences {
 public:
  explicit RuleOccurrences(std::size_t memory_limit = kDefaultSpillMemory);

  // Adds the diagnostics of `result`, whose page is `page` ("" when it has
  // none: its lines are then listed without links). Call in the order of
  // the files. Returns the failure to read them back, if any.
  SystemError Add(const FileResult& result, const std::string& page);

  // Occurrences of `rule` so far, and the files they are in.
  long count(Rule rule) const { return counts_[RuleIndex(rule)]; }
  long files(Rule rule) const { return files_[RuleIndex(rule)]; }

  // Writes the page of `rule` (named RulePageName) to `out`. Returns the
  // failure of a read of a spill file or of a write, if any.
  SystemError WritePage(const RuleInfo& rule, ByteSink& out) const;

 private:
  std::vector<SpillBuffer> sections_;  // by RuleIndex
  std::vector<long> counts_;
  std::vector<long> files_;
  std::vector<std::string> pending_;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_SITE_RULE_PAGES_H_
