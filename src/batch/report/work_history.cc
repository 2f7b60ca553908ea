/*
 * Keeps a short history of open and finished work in each output directory's state folder, and
 * turns it into a line of movement and a chart. Add sums the results by directory; LastEntries and
 * Runs read the stored histories and keep the entries that counted the same outputs; Save appends
 * the new totals. LastEntries has to run before Save, or it would find the entry just written and
 * the movement would come out as no change.
 */
#include "batch/report/work_history.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "batch/core/file_error.h"
#include "batch/core/summary.h"
#include "batch/report/bar_chart.h"
#include "platform/file.h"
#include "platform/system_error.h"
#include "state/content_hash.h"
#include "state/manifest.h"

namespace prg2zarvo {

namespace {

constexpr std::string_view kHeader = "prg2zarvo history 1\n";
// A history holds kHistoryRuns short lines.
constexpr std::size_t kMostHistoryBytes = 64 << 10;

// A count of the history: digits only.
bool ParseCount(std::string_view text, long* value) {
  // Fifteen digits reach at most 999,999,999,999,999, so the sum below cannot overflow a 64-bit
  // long.
  if (text.empty() || text.size() > 15) return false;
  long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *value = n;
  return true;
}

// Checks the shape alone: a month of 99 passes. The fixed width is what lets dates be ordered by
// comparing strings.
bool IsDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

// Whether `entry` counted the outputs `now` counts. An entry of an older
// history, which does not say which outputs it counted, is taken for the
// same outputs when it counted as many.
bool SameOutputs(const HistoryEntry& entry, const HistoryEntry& now) {
  return entry.files != 0 ? entry.files == now.files : entry.outputs == now.outputs;
}

}  // namespace

// An entry whose `files` is zero gets four fields instead of five, the older form that
// ParseHistory still reads.
std::string SerializeHistory(const std::vector<HistoryEntry>& entries) {
  std::string text(kHeader);
  for (const HistoryEntry& entry : entries) {
    text += entry.date + " " + std::to_string(entry.open) + " " + std::to_string(entry.finished) +
            " " + std::to_string(entry.outputs);
    if (entry.files != 0) text += " " + HashHex(entry.files);
    text += "\n";
  }
  return text;
}

std::vector<HistoryEntry> ParseHistory(std::string_view text) {
  std::vector<HistoryEntry> entries;
  // Text with another header gives an empty history rather than an error.
  if (text.substr(0, kHeader.size()) != kHeader) return entries;
  text.remove_prefix(kHeader.size());
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line feed is still read: `end` is npos and the whole rest is taken.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::string_view fields[5];
    std::size_t count = 0;
    // Stops at five fields, so a sixth leaves `line` non-empty and the entry is refused below. Two
    // blanks in a row make an empty field, which the date and count checks refuse.
    while (!line.empty() && count < 5) {
      const std::size_t blank = line.find(' ');
      fields[count++] = line.substr(0, blank);
      line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
    }
    HistoryEntry entry;
    // A malformed line is dropped alone and the lines around it are kept. A written hash of zero
    // is refused because zero stands for an entry without one.
    if (count < 4 || !line.empty() || !IsDate(fields[0]) || !ParseCount(fields[1], &entry.open) ||
        !ParseCount(fields[2], &entry.finished) || !ParseCount(fields[3], &entry.outputs) ||
        (count == 5 && (!ParseHashHex(fields[4], &entry.files) || entry.files == 0))) {
      continue;
    }
    entry.date = std::string(fields[0]);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// For 0 seconds, days is 719468, which is day 135080 of era 4. That gives year 369 of the era and
// day 306 counted from 1 March, so month index 10 and day 1: 1970-01-01. Negative seconds are
// rounded down, so -1 falls on the day before and not on the same day.
std::string DateOf(std::int64_t seconds) {
  // From the days since 1970-01-01 to the date of the Gregorian calendar,
  // counted in eras of 400 years that start on a 1 March.
  const std::int64_t days = (seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400) + 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t day_of_era = days - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Five months from March on take 153 days, which the division spreads as 31, 30, 31, 30, 31.
  // With the year starting in March, a leap day comes last and shifts no other month.
  const std::int64_t month_index = (5 * day_of_year + 2) / 153;  // from March
  const std::int64_t day = day_of_year - (153 * month_index + 2) / 5 + 1;
  const std::int64_t month = month_index < 10 ? month_index + 3 : month_index - 9;
  // January and February close a year that began in March, so they belong to the next calendar
  // year.
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  std::string date = std::to_string(year);
  // Pads a year such as 987 to 0987, keeping the ten characters IsDate asks for.
  if (date.size() < 4) date.insert(0, 4 - date.size(), '0');
  for (const std::int64_t part : {month, day}) {
    date += '-';
    date += static_cast<char>('0' + part / 10);
    date += static_cast<char>('0' + part % 10);
  }
  return date;
}

std::string Today() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return DateOf(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

// Sets the open items of now against the sum over the directories' last entries. With entries of
// 40 and 10 and 45 open now, the line says down 5, since the later of the two dates. No entries
// give an empty line.
std::string MovementLine(long open, const std::vector<HistoryEntry>& last) {
  if (last.empty()) return {};
  long before = 0;
  std::string date;
  for (const HistoryEntry& entry : last) {
    before += entry.open;
    if (entry.date > date) date = entry.date;
  }
  std::string line = "work left: " + GroupedNumber(open) + ", ";
  if (open == before) {
    line += "no change";
  } else {
    line += (open < before ? "down " : "up ") + GroupedNumber(std::labs(open - before));
  }
  return line + " since " + date;
}

// Adds the directories up day by day, carrying a directory's latest entry over days on which it
// did not run. Say one had 10 open on day 1 and 6 on day 3, and another 5 on day 2: day 1 is left
// out, day 2 gives 15 and day 3 gives 11.
std::vector<HistoryEntry> CombineHistories(const std::vector<std::vector<HistoryEntry>>& each) {
  std::map<std::string, std::vector<const HistoryEntry*>> by_date;  // each directory's last
  for (std::size_t d = 0; d < each.size(); ++d) {
    for (const HistoryEntry& entry : each[d]) by_date[entry.date].resize(each.size(), nullptr);
  }
  std::vector<const HistoryEntry*> latest(each.size(), nullptr);
  std::vector<std::size_t> next(each.size(), 0);
  std::vector<HistoryEntry> runs;
  for (const auto& [date, unused] : by_date) {
    HistoryEntry run;
    run.date = date;
    bool every = true;
    for (std::size_t d = 0; d < each.size(); ++d) {
      // next[d] moves forward alone, which relies on the entries standing in the order of their
      // dates. Of several runs on one day, the last one counts.
      while (next[d] < each[d].size() && each[d][next[d]].date <= date)
        latest[d] = &each[d][next[d]++];
      if (latest[d] == nullptr) {
        // A directory with no entries at all adds nothing and holds no day back; one whose first
        // entry is still to come drops the day.
        every = every && each[d].empty();
        continue;
      }
      run.open += latest[d]->open;
      run.finished += latest[d]->finished;
      run.outputs += latest[d]->outputs;
    }
    // A day before some directory's first run would count fewer outputs
    // than the days after it.
    if (every) runs.push_back(std::move(run));
  }
  return runs;
}

void AppendBurnDown(const std::vector<HistoryEntry>& runs, std::string& out) {
  if (runs.empty()) return;
  std::vector<Bar> bars;
  // Keeps the newest kChartedRuns runs, the vector being oldest first.
  const std::size_t first = runs.size() > kChartedRuns ? runs.size() - kChartedRuns : 0;
  for (std::size_t i = first; i < runs.size(); ++i) {
    const HistoryEntry& run = runs[i];
    bars.push_back({run.date,
                    run.date + ": " + std::to_string(run.open) +
                        (run.open == 1 ? " open item, " : " open items, ") +
                        std::to_string(run.finished) + " of " + std::to_string(run.outputs) +
                        " outputs finished",
                    std::string(), run.open});
  }
  out += "<h2 id=\"burn-down\">Work left, run by run</h2>\n<div class=charts>\n";
  AppendBarChart("Open work items after each day's last conversion run", bars, out);
  out += "</div>\n";
}

void WorkHistory::Add(const SourceFile& file, const FileResult& result) {
  if (file.standard_input || !result.work_left) return;
  auto [at, added] = directories_.try_emplace(file.output_directory);
  Directory& directory = at->second;
  if (added) {
    directory.place = file.output_place;
    directory.shown = file.output_directory;
  }
  // A sum of the name hashes does not depend on the order in which results come, so the same set
  // of outputs gives the same value in any run.
  directory.totals.files += HashBytes(file.output_name);
  directory.totals.open += *result.work_left;
  if (*result.work_left == 0) ++directory.totals.finished;
  ++directory.totals.outputs;
}

std::vector<HistoryEntry> WorkHistory::LastEntries() const {
  std::vector<HistoryEntry> last;
  for (const auto& [shown, directory] : directories_) {
    std::string text;
    // A history that cannot be read leaves its directory out of the comparison.
    if (disk_.ReadStateFile(StatePath(directory.place, kHistoryName), kMostHistoryBytes, &text)) {
      continue;
    }
    const std::vector<HistoryEntry> entries = ParseHistory(text);
    const HistoryEntry& now = directory.totals;
    // Searches from the newest entry back, passing over runs that converted another set of
    // outputs.
    const auto found =
        std::find_if(entries.rbegin(), entries.rend(),
                     [&now](const HistoryEntry& entry) { return SameOutputs(entry, now); });
    // One directory without a comparable run empties the whole answer: the open items of now
    // include that directory, and a sum without it would show a false rise.
    if (found == entries.rend()) return {};
    last.push_back(*found);
  }
  return last;
}

std::vector<HistoryEntry> WorkHistory::Runs() const {
  std::vector<std::vector<HistoryEntry>> each;
  for (const auto& [shown, directory] : directories_) {
    std::string text;
    if (disk_.ReadStateFile(StatePath(directory.place, kHistoryName), kMostHistoryBytes, &text)) {
      continue;
    }
    std::vector<HistoryEntry> same;
    // Entries that counted other outputs are dropped, so a run over part of the files makes no dip
    // in the chart.
    for (HistoryEntry& entry : ParseHistory(text)) {
      if (SameOutputs(entry, directory.totals)) same.push_back(std::move(entry));
    }
    each.push_back(std::move(same));
  }
  return CombineHistories(each);
}

std::vector<std::string> WorkHistory::Save(const std::string& date, unsigned mode) const {
  std::vector<std::string> errors;
  for (const auto& [shown, directory] : directories_) {
    FileInfo info;
    // A directory without a state folder gets no history, and none is created for it.
    if (disk_.DescribePath(StateFolder(directory.place), &info) ||
        info.kind != FileKind::kDirectory) {
      continue;
    }
    const RootedPath path = StatePath(directory.place, kHistoryName);
    std::string text;
    std::vector<HistoryEntry> entries;
    const SystemError read = disk_.ReadStateFile(path, kMostHistoryBytes, &text);
    // When the read fails, the history starts again with this run as its one entry.
    if (!read) entries = ParseHistory(text);
    HistoryEntry entry = directory.totals;
    entry.date = date;
    entries.push_back(std::move(entry));
    // Drops the oldest entries from the front until kHistoryRuns remain, the new one among them.
    if (entries.size() > kHistoryRuns) {
      entries.erase(entries.begin(),
                    entries.begin() + static_cast<long>(entries.size() - kHistoryRuns));
    }
    const std::string serialized = SerializeHistory(entries);
    // Renamed into place unflushed: a history is worth no wait for the disk.
    std::unique_ptr<StagedFile> file;
    SystemError error = disk_.StartStaging(path, nullptr, &file);
    if (!error && !file->file().Write(serialized.data(), serialized.size())) {
      error = file->file().error();
    }
    // The permissions are set before the rename, so the history does not appear under its name
    // with others. Each step runs when those before it succeeded, and `error` keeps the first
    // failure.
    if (!error) error = file->file().SetPermissions(mode);
    if (!error) error = disk_.Rename(*file);
    // A failure costs this directory's history alone; the loop goes on to the next.
    if (error) {
      errors.push_back(
          FormatFileError(ShownStatePath(directory.shown, kHistoryName), ErrorText(error)));
    }
  }
  return errors;
}

}  // namespace prg2zarvo
