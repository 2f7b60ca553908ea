#include "batch/collect/work_items.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "state/content_hash.h"
#include "text/text.h"

namespace prg2zarvo {

namespace {

constexpr std::string_view kWarningMarks = "*!!! ";

char KindLetter(LineKind kind) {
  switch (kind) {
    case LineKind::kWarning:
      return 'w';
    case LineKind::kPlaceholder:
      return 'p';
    default:
      return 's';
  }
}

// What an item says when no diagnostic of its line does (its rule is not
// reported): a warning line's own words, or its rule's sentence.
std::string_view OwnMessage(std::string_view text, LineKind kind, Rule rule) {
  const std::string_view line = TrimLeft(text);
  if (kind == LineKind::kWarning && line.substr(0, kWarningMarks.size()) == kWarningMarks) {
    return Trim(line.substr(kWarningMarks.size()));
  }
  if (rule != Rule::kNone) return InfoOf(rule).short_description;
  return Trim(line);
}

}  // namespace

void WorkItemCollector::SourceLine(std::string_view text) {
  ++source_line_;
  written_count_ = 0;
  statement_index_ = -1;
  // Items only counted need no texts.
  if (!keep_items_) return;
  const std::string_view trimmed = Trim(text);
  if (!trimmed.empty()) Seal(trimmed);
  current_source_.assign(text);
}

void WorkItemCollector::SeePassedLines(const PassedLines& lines) {
  if (!keep_items_) {
    source_line_ += lines.count;
    output_line_ += lines.count;
    return;
  }
  std::string_view last;
  ForEachPassedLine(lines, [&](std::string_view line) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty()) return;
    if (held_ > 0) Seal(trimmed);
    last = trimmed;
  });
  if (!last.empty()) last_source_.assign(last);
  source_line_ += lines.count;
  output_line_ += lines.count;
}

void WorkItemCollector::SeeQuietLines(const QuietLines& lines) {
  if (keep_items_ && !lines.first.empty()) {
    if (held_ > 0) Seal(lines.first);
    last_source_.assign(lines.last);
  }
  source_line_ += lines.count;
  output_line_ += lines.output_count;
}

void WorkItemCollector::OutputLine(std::size_t blank_count, std::string_view text,
                                   const LineOrigin& origin) {
  ++output_line_;
  if (origin.is_output_statement) statement_index_ = static_cast<long>(written_count_);
  if (written_count_ == written_.size()) written_.emplace_back();
  Written& line = written_[written_count_++];
  if (keep_items_) {
    line.text.assign(blank_count, ' ');
    line.text.append(text);
  }
  line.line = output_line_;
  line.kind = origin.kind;
  line.rule = origin.rule;
}

void WorkItemCollector::EndSourceLine(const Diagnostic* diagnostics, std::size_t count) {
  const std::size_t first = held_;
  auto add = [&](const Written& line, Rule rule, Severity severity, std::string_view message) {
    if (held_ == items_.size()) {
      items_.emplace_back();
      kinds_.emplace_back();
      previous_.emplace_back();
    }
    kinds_[held_] = KindLetter(line.kind);
    WorkItem& item = items_[held_++];
    item.rule = rule;
    item.severity = severity;
    item.output_line = line.line;
    item.line = line.line;
    item.source_line = source_line_;
    item.fingerprint = 0;
    if (!keep_items_) return;
    item.message.assign(message);
    item.text.assign(line.text);
    item.source_text.assign(current_source_);
  };
  for (std::size_t w = 0; w < written_count_; ++w) {
    const Written& line = written_[w];
    if (line.kind != LineKind::kWarning && line.kind != LineKind::kPlaceholder) continue;
    const Severity severity =
        line.rule != Rule::kNone ? InfoOf(line.rule).severity : Severity::kWarning;
    add(line, line.rule, severity,
        keep_items_ ? OwnMessage(line.text, line.kind, line.rule) : std::string_view());
  }
  for (std::size_t d = 0; d < count; ++d) {
    const Diagnostic& diagnostic = diagnostics[d];
    if (diagnostic.severity < Severity::kWarning) continue;
    bool has_lines = false;
    for (std::size_t i = first; i < held_; ++i) {
      if (items_[i].rule != diagnostic.rule) continue;
      // A placeholder keeps its rule's sentence: the warning line above it
      // says what the diagnostic says.
      if (kinds_[i] != 'p' && keep_items_) items_[i].message = diagnostic.message;
      items_[i].severity = diagnostic.severity;
      has_lines = true;
    }
    if (has_lines) continue;
    // A warning about a statement written as it was: the statement is the
    // item.
    if (statement_index_ < 0) continue;
    add(written_[static_cast<std::size_t>(statement_index_)], diagnostic.rule, diagnostic.severity,
        diagnostic.message);
  }
  // The items in the order of their output lines (their kinds stay in the
  // order they were found in, which their fingerprints have always been
  // made with).
  if (held_ - first > 1) {
    std::stable_sort(
        items_.begin() + static_cast<long>(first), items_.begin() + static_cast<long>(held_),
        [](const WorkItem& a, const WorkItem& b) { return a.output_line < b.output_line; });
  }
  if (!keep_items_) {
    Seal({});
    return;
  }
  for (std::size_t i = first; i < held_; ++i) previous_[i].assign(last_source_);
  const std::string_view trimmed = Trim(current_source_);
  if (!trimmed.empty()) last_source_.assign(trimmed);
}

void WorkItemCollector::Seal(std::string_view next) {
  for (std::size_t i = 0; i < held_; ++i) {
    WorkItem& item = items_[i];
    if (places_ != nullptr) places_->Add({item.source_line, item.output_line, item.rule});
    if (!keep_items_) {
      ledger_.Count();
      continue;
    }
    key_.assign(RuleId(item.rule));
    key_ += '\0';
    key_ += kinds_[i];
    key_ += '\0';
    key_.append(Trim(item.source_text));
    key_ += '\0';
    key_.append(previous_[i]);
    key_ += '\0';
    key_.append(next);
    ledger_.Add(item, HashBytes(key_));
  }
  held_ = 0;
}

std::vector<WorkItem> WorkItemCollector::Finish() {
  const WorkItemLedger ledger = TakeLedger();
  std::vector<WorkItem> items;
  ledger.ReadAll(&items);
  return items;
}

WorkItemLedger WorkItemCollector::TakeLedger() {
  Seal({});
  return std::move(ledger_);
}

namespace {

// A record of the ledger: the numbers, then each text behind its length.
struct Record {
  std::uint8_t rule;
  std::uint8_t severity;
  std::int64_t output_line;
  std::int64_t source_line;
  std::uint64_t line_key;
  std::uint32_t sizes[3];  // of the message, the text and the source text
};

}  // namespace

void WorkItemLedger::Count() {
  kept_ = false;
  ++count_;
}

void WorkItemLedger::Add(const WorkItem& item, std::uint64_t line_key) {
  Record record{};
  record.rule = static_cast<std::uint8_t>(item.rule);
  record.severity = static_cast<std::uint8_t>(item.severity);
  record.output_line = item.output_line;
  record.source_line = item.source_line;
  record.line_key = line_key;
  record.sizes[0] = static_cast<std::uint32_t>(item.message.size());
  record.sizes[1] = static_cast<std::uint32_t>(item.text.size());
  record.sizes[2] = static_cast<std::uint32_t>(item.source_text.size());
  records_.Write(reinterpret_cast<const char*>(&record), sizeof record);
  records_.Append(item.message);
  records_.Append(item.text);
  records_.Append(item.source_text);
  ++count_;
}

SystemError WorkItemLedger::ReadAll(std::vector<WorkItem>* items) const {
  if (!kept_) return SystemError(ErrorKind::kOther);
  SpillBuffer::Reader reader(records_);
  items->reserve(items->size() + count_);
  // How many items read so far had each key.
  std::unordered_map<std::uint64_t, int> occurrences;
  for (std::size_t n = 0; n < count_; ++n) {
    Record record;
    WorkItem item;
    if (!reader.Read(reinterpret_cast<char*>(&record), sizeof record) ||
        !reader.ReadInto(record.sizes[0], item.message) ||
        !reader.ReadInto(record.sizes[1], item.text) ||
        !reader.ReadInto(record.sizes[2], item.source_text)) {
      return reader.error();
    }
    item.rule = static_cast<Rule>(record.rule);
    item.severity = static_cast<Severity>(record.severity);
    item.output_line = static_cast<long>(record.output_line);
    item.line = item.output_line;
    item.source_line = static_cast<long>(record.source_line);
    item.fingerprint = FingerprintOf(record.line_key, occurrences[record.line_key]++);
    items->push_back(std::move(item));
  }
  return reader.error();
}

std::string ItemId(const WorkItem& item) { return HashHex(item.fingerprint); }

namespace {

// Pairs items with candidate lines (the output's lines that hold the text
// of some item, in order) as a diff pairs lines: the most items paired, in
// the order of both, an item with a line of its text. `item_texts` and
// `line_texts` number the texts alike. Sets each paired item's line.
void PairByLongestCommonSubsequence(std::vector<WorkItem>& items,
                                    const std::vector<std::size_t>& item_texts,
                                    const std::vector<std::size_t>& line_texts,
                                    const std::vector<long>& line_numbers) {
  // Lines and items that stand alike at the start and at the end are paired
  // at once; the table covers only the stretch between.
  std::size_t begin = 0;
  std::size_t item_end = items.size();
  std::size_t line_end = line_texts.size();
  while (begin < item_end && begin < line_end && item_texts[begin] == line_texts[begin]) {
    items[begin].line = line_numbers[begin];
    ++begin;
  }
  while (item_end > begin && line_end > begin &&
         item_texts[item_end - 1] == line_texts[line_end - 1]) {
    items[item_end - 1].line = line_numbers[line_end - 1];
    --item_end;
    --line_end;
  }
  const std::size_t m = item_end - begin;
  const std::size_t k = line_end - begin;
  if (m == 0 || k == 0) return;
  // The most pairs of items i.. with lines j.. of the stretch are worked out
  // a row of items at a time, from the last: only two rows of them are kept.
  // Where item i and line j differ, one bit of the table keeps which way the
  // most pairs go: leaving the item unpaired (set) or the line. Where they
  // are alike they pair. So the table takes a bit a cell, not a count.
  const std::size_t width = k + 1;
  std::vector<std::uint32_t> below(width, 0);  // row i + 1
  std::vector<std::uint32_t> here(width, 0);   // row i
  std::vector<std::uint64_t> skips_item((m * width + 63) / 64, 0);
  for (std::size_t i = m; i-- > 0;) {
    here[k] = 0;
    for (std::size_t j = k; j-- > 0;) {
      if (item_texts[begin + i] == line_texts[begin + j]) {
        here[j] = below[j + 1] + 1;
      } else if (below[j] >= here[j + 1]) {
        here[j] = below[j];
        const std::size_t cell = i * width + j;
        skips_item[cell / 64] |= std::uint64_t{1} << (cell % 64);
      } else {
        here[j] = here[j + 1];
      }
    }
    std::swap(below, here);
  }
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < m && j < k) {
    const std::size_t cell = i * width + j;
    if (item_texts[begin + i] == line_texts[begin + j]) {
      items[begin + i].line = line_numbers[begin + j];
      ++i;
      ++j;
    } else if ((skips_item[cell / 64] >> (cell % 64)) & 1) {
      ++i;
    } else {
      ++j;
    }
  }
}

// For a stretch too large for the table: each item takes the nearest line
// of its text after the line the item before it took, searched outward
// from where it was written shifted by how far the items before it moved,
// unless that line stands nearer to where the next item of the same text
// belongs.
void PairNearest(std::vector<WorkItem>& items, const std::vector<std::size_t>& item_texts,
                 const std::vector<std::vector<long>>& places) {
  std::vector<std::size_t> next_alike(items.size(), items.size());
  {
    std::unordered_map<std::size_t, std::size_t> later;
    for (std::size_t i = items.size(); i-- > 0;) {
      const auto found = later.find(item_texts[i]);
      if (found != later.end()) next_alike[i] = found->second;
      later[item_texts[i]] = i;
    }
  }
  long shift = 0;
  long after = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    WorkItem& item = items[i];
    const std::vector<long>& lines = places[item_texts[i]];
    const long expected = item.output_line + shift;
    const auto from = std::upper_bound(lines.begin(), lines.end(), after);
    const auto at = std::lower_bound(from, lines.end(), expected);
    long best = 0;
    if (at != lines.end()) best = *at;
    if (at != from) {
      const long before = *(at - 1);
      if (best == 0 || expected - before <= best - expected) best = before;
    }
    if (best == 0) continue;
    if (next_alike[i] < items.size()) {
      const long theirs = items[next_alike[i]].output_line + shift;
      if (std::labs(best - theirs) < std::labs(best - expected)) continue;
    }
    item.line = best;
    shift = best - item.output_line;
    after = best;
  }
}

}  // namespace

long PlaceItems(std::vector<WorkItem>& items, std::string_view output, std::size_t most_cells) {
  // Two items about one line (a placeholder with a shortened keyword) stand
  // or go together: only the first of them is looked for.
  std::vector<std::size_t> firsts;
  std::vector<WorkItem> sought;
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i].line = 0;
    if (i > 0 && items[i - 1].output_line == items[i].output_line &&
        items[i - 1].text == items[i].text) {
      continue;
    }
    firsts.push_back(i);
    sought.push_back(items[i]);
  }
  // The texts, numbered.
  std::unordered_map<std::string_view, std::size_t> numbers;
  std::vector<std::size_t> item_texts;
  for (const WorkItem& item : sought) {
    item_texts.push_back(numbers.emplace(item.text, numbers.size()).first->second);
  }
  std::vector<std::size_t> line_texts;
  std::vector<long> line_numbers;
  std::vector<std::vector<long>> places(numbers.size());
  long number = 0;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    const auto found = numbers.find(line);
    if (found == numbers.end()) continue;
    line_texts.push_back(found->second);
    line_numbers.push_back(number);
    places[found->second].push_back(number);
  }
  if ((sought.size() + 1) * (line_texts.size() + 1) <= most_cells) {
    PairByLongestCommonSubsequence(sought, item_texts, line_texts, line_numbers);
  } else {
    PairNearest(sought, item_texts, places);
  }
  for (std::size_t s = 0; s < sought.size(); ++s) {
    const std::size_t last = s + 1 < firsts.size() ? firsts[s + 1] : items.size();
    for (std::size_t i = firsts[s]; i < last; ++i) items[i].line = sought[s].line;
  }
  return OpenItems(items);
}

long OpenItems(const std::vector<WorkItem>& items) {
  return static_cast<long>(std::count_if(items.begin(), items.end(),
                                         [](const WorkItem& item) { return item.line != 0; }));
}

}  // namespace prg2zarvo
