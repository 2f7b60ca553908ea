#include "convert/line_memo.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <string>

namespace prg2zarvo {
namespace {

// No record takes more than this share of the store, so that one line
// never pushes out most of the others.
constexpr std::size_t kStoreShareOfOneRecord = 8;

// A record in the store: the head, the line's bytes, its calls as noted,
// then the carried texts the line set, each its size and its bytes.
struct RecordHead {
  std::uint16_t size;  // of the whole record
  std::uint16_t call_bytes;
  std::uint8_t line_size;
  std::uint8_t mode;
  std::uint8_t lines;  // the WriteOutputLine calls
  CarriedText set;
};
static_assert(LineMemo::kLongestLine <= std::numeric_limits<std::uint8_t>::max(),
              "a line's size fits in its record's head");

// The calls as noted: each WriteOutputLine, then the EndSourceLine.

// A WriteOutputLine; the text follows.
struct NotedLine {
  std::uint16_t text_size;
  std::uint8_t blank_count;
  LineOrigin origin;
};

enum ReportFlag : std::uint8_t {
  kSuppressed = 1,
  kPictureUnsplit = 2,
  kAbbreviationExpanded = 4,
  // The texts of the views follow: their sizes (NotedTexts), then their bytes.
  kTexts = 8,
};

// The EndSourceLine. The report of a kept line reads no carried text.
struct NotedReport {
  std::uint8_t indent;
  std::uint8_t flags;
  StatementRow row;
  Rule statement_rule;
  std::uint16_t picture_column;
};

// The sizes of the texts of a report's views, in this order: the
// abbreviation as written and in full, then the keyword prefix's word, key
// and result; `has_keyword_prefix` says whether the report has one.
struct NotedTexts {
  std::uint16_t sizes[5];
  bool has_keyword_prefix;
};

template <typename T>
bool FitsIn(std::size_t value) {
  return value <= std::numeric_limits<T>::max();
}

// Reads a `T` at `at` and moves `at` past it.
template <typename T>
T Take(const char*& at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  at += sizeof value;
  return value;
}

std::string_view TakeText(const char*& at, std::size_t size) {
  const std::string_view text(at, size);
  at += size;
  return text;
}

// The carried texts that a row which set `set` leaves, in the order a
// record keeps them; null where there are fewer.
template <typename State>
auto TextsSet(CarriedText set, State& state) {
  std::array<decltype(&state.procedure_statement), 2> texts{};
  if (set == CarriedText::kProcedureStatement) {
    texts[0] = &state.procedure_statement;
  } else if (set == CarriedText::kTableStatement) {
    texts[0] = &state.table_statement;
    texts[1] = &state.table_keyword;
  }
  return texts;
}

template <typename T>
T Word(const char* bytes) {
  T word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Every compiler this builds with (GCC and Clang on 64-bit targets) has
// the 128-bit type; __extension__ keeps -Wpedantic quiet about it.
__extension__ typedef unsigned __int128 Product;

// The 128-bit product of `a` and `b`, its halves folded together: one
// multiplication mixes sixteen bytes.
std::uint64_t Fold(std::uint64_t a, std::uint64_t b) {
  const Product product = static_cast<Product>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// Odd constants with their bits spread, taken into the words ahead of a
// multiplication so that words of blanks or zeros still mix.
constexpr std::uint64_t kScramble[] = {0xa0761d6478bd642fu, 0xe7037ed1a0b428dbu,
                                       0x8ebc6af09c88c6e3u};

std::uint64_t PowerOfTwoAtLeast(std::uint64_t n) {
  std::uint64_t power = 1;
  while (power < n) power <<= 1;
  return power;
}

}  // namespace

std::size_t LineMemoSize::bytes() const {
  return sets * sizeof(LineMemo::Way) * LineMemo::kWays + store_bytes + met * sizeof(std::uint32_t);
}

LineMemoSize LineMemoSize::Within(std::size_t most) const {
  LineMemoSize size = *this;
  for (int halvings = 0; halvings < 3 && size.bytes() > most; ++halvings) {
    size.sets = std::max<std::size_t>(size.sets / 2, 1);
    size.store_bytes /= 2;
    size.met = std::max<std::size_t>(size.met / 2, 1);
  }
  return size;
}

LineMemo::LineMemo(LineMemoSize size)
    : sets_(size.sets),
      store_bytes_(size.store_bytes),
      turn_bytes_(PowerOfTwoAtLeast(size.store_bytes)),
      met_count_(size.met),
      index_(new Set[size.sets]),
      // The store's pages are taken only as it fills.
      store_(new char[size.store_bytes]),
      met_(new std::uint32_t[size.met]()),
      // Further than one store from position 0, so that an empty place in
      // the index (position 0) is never intact.
      written_(2 * turn_bytes_) {}

LineMemo::Key LineMemo::KeyOf(std::string_view line, std::uint8_t mode) {
  // The size is part of the hash, so the last words may overlap those
  // before them, and a short line may be read in overlapping pieces: no
  // byte is read one at a time. Sixteen bytes at a time go into one
  // multiplication, whose latency is the most of a short line's hash.
  const std::size_t size = line.size();
  const char* bytes = line.data();
  std::uint64_t seed = 0x243f6a8885a308d3u ^ (static_cast<std::uint64_t>(size) << 8) ^ mode;
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  if (size > 16) {
    for (std::size_t i = 0; i + 16 < size; i += 16) {
      seed = Fold(Word<std::uint64_t>(bytes + i) ^ kScramble[1],
                  Word<std::uint64_t>(bytes + i + 8) ^ seed);
    }
    a = Word<std::uint64_t>(bytes + size - 16);
    b = Word<std::uint64_t>(bytes + size - 8);
  } else if (size >= 8) {
    a = Word<std::uint64_t>(bytes);
    b = Word<std::uint64_t>(bytes + size - 8);
  } else if (size >= 4) {
    a = Word<std::uint32_t>(bytes);
    b = Word<std::uint32_t>(bytes + size - 4);
  } else if (size > 0) {
    const auto byte = [bytes](std::size_t i) {
      return std::uint64_t{static_cast<unsigned char>(bytes[i])};
    };
    a = byte(0) | byte(size / 2) << 8 | byte(size - 1) << 16;
  }
  const std::uint64_t hash =
      Fold(kScramble[0] ^ size, Fold(a ^ kScramble[1], b ^ seed ^ kScramble[2]));
  return {line, mode, hash};
}

bool LineMemo::MetBefore(const Key& key) {
  // The set's bits pick the place, the top half of the hash is noted.
  std::uint32_t& met = met_[(key.hash >> 16) & (met_count_ - 1)];
  const auto noted = static_cast<std::uint32_t>(key.hash >> 32);
  if (met == noted) return true;
  met = noted;
  return false;
}

template <typename Make>
inline bool LineMemo::Find(const Key& key, TableState& state, Make make) {
  Way* set = SetOf(key.hash);
  for (std::size_t w = 0; w < kWays; ++w) {
    Way& way = set[w];
    if (way.hash != key.hash || !Intact(way.position)) continue;
    const char* record = At(way.position);
    const char* at = record;
    const RecordHead head = Take<RecordHead>(at);
    if (head.line_size != key.line.size() || head.mode != key.mode ||
        (!key.line.empty() && std::memcmp(at, key.line.data(), key.line.size()) != 0)) {
      continue;
    }
    at += head.line_size;
    const char* calls = at;
    at += head.call_bytes;
    for (std::string* text : TextsSet(head.set, state)) {
      if (text != nullptr) text->assign(TakeText(at, Take<std::uint16_t>(at)));
    }
    make(calls, head.lines);
    ++replayed_;

    // A line met again in the older half of the store is written anew at
    // its end, so that the lines met often stay while the store turns over.
    if (way.position + turn_bytes_ / 2 < written_) {
      const std::uint64_t position = Allocate(head.size);
      std::memmove(At(position), record, head.size);
      way.position = position;
    }
    return true;
  }
  return false;
}

bool LineMemo::Replay(const Key& key, OutputSink& sink, TableState& state) {
  return Find(key, state,
              [&](const char* calls, std::size_t lines) { MakeCalls(calls, lines, sink); });
}

bool LineMemo::ReplayLines(const Key& key, LineWriter& writer, TableState& state) {
  return Find(key, state, [&](const char* calls, std::size_t lines) {
    for (std::size_t i = 0; i < lines; ++i) {
      const NotedLine line = Take<NotedLine>(calls);
      writer.PutOutputLine(line.blank_count, TakeText(calls, line.text_size));
    }
  });
}

void LineMemo::MakeCalls(const char* calls, std::size_t lines, OutputSink& sink) {
  for (std::size_t i = 0; i < lines; ++i) {
    const NotedLine line = Take<NotedLine>(calls);
    sink.WriteOutputLine(line.blank_count, TakeText(calls, line.text_size), line.origin);
  }
  const NotedReport noted = Take<NotedReport>(calls);
  SourceLineReport report;
  report.indent = noted.indent;
  report.row = noted.row;
  report.suppressed = (noted.flags & kSuppressed) != 0;
  report.statement_rule = noted.statement_rule;
  report.picture_column = noted.picture_column;
  report.picture_unsplit = (noted.flags & kPictureUnsplit) != 0;
  report.abbreviation_expanded = (noted.flags & kAbbreviationExpanded) != 0;
  if ((noted.flags & kTexts) != 0) {
    const NotedTexts texts = Take<NotedTexts>(calls);
    report.abbreviation_written = TakeText(calls, texts.sizes[0]);
    report.abbreviation_full = TakeText(calls, texts.sizes[1]);
    if (texts.has_keyword_prefix) {
      keyword_prefix_.word = TakeText(calls, texts.sizes[2]);
      keyword_prefix_.key = TakeText(calls, texts.sizes[3]);
      keyword_prefix_.result = TakeText(calls, texts.sizes[4]);
      report.keyword_prefix = &keyword_prefix_;
    }
  }
  sink.EndSourceLine(report);
}

void LineMemo::Recorder::WriteOutputLine(std::size_t blank_count, std::string_view text,
                                         const LineOrigin& origin) {
  next_->WriteOutputLine(blank_count, text, origin);
  if (!FitsIn<std::uint8_t>(blank_count) || !FitsIn<std::uint16_t>(text.size())) {
    unfit_ = true;
    return;
  }
  NotedLine line{};
  line.blank_count = static_cast<std::uint8_t>(blank_count);
  line.text_size = static_cast<std::uint16_t>(text.size());
  line.origin = origin;
  Note(&line, sizeof line);
  Note(text.data(), text.size());
  ++lines_;
}

void LineMemo::Recorder::EndSourceLine(const SourceLineReport& report) {
  next_->EndSourceLine(report);
  ended_ = true;
  if (!FitsIn<std::uint8_t>(report.indent) || !FitsIn<std::uint16_t>(report.picture_column) ||
      report.read != CarriedText::kNone) {
    unfit_ = true;
    return;
  }
  NotedReport noted{};
  noted.indent = static_cast<std::uint8_t>(report.indent);
  noted.row = report.row;
  noted.statement_rule = report.statement_rule;
  noted.picture_column = static_cast<std::uint16_t>(report.picture_column);
  noted.flags = static_cast<std::uint8_t>(
      (report.suppressed ? kSuppressed : 0) | (report.picture_unsplit ? kPictureUnsplit : 0) |
      (report.abbreviation_expanded ? kAbbreviationExpanded : 0));
  const bool texts = !report.abbreviation_written.empty() || !report.abbreviation_full.empty() ||
                     report.keyword_prefix != nullptr;
  if (!texts) {
    Note(&noted, sizeof noted);
    return;
  }
  noted.flags |= kTexts;
  Note(&noted, sizeof noted);
  const KeywordPrefix no_prefix;
  const KeywordPrefix& prefix =
      report.keyword_prefix != nullptr ? *report.keyword_prefix : no_prefix;
  const std::string_view views[] = {report.abbreviation_written, report.abbreviation_full,
                                    prefix.word, prefix.key, prefix.result};
  NotedTexts sizes{};
  sizes.has_keyword_prefix = report.keyword_prefix != nullptr;
  for (std::size_t i = 0; i < std::size(views); ++i) {
    if (!FitsIn<std::uint16_t>(views[i].size())) unfit_ = true;
    sizes.sizes[i] = static_cast<std::uint16_t>(views[i].size());
  }
  Note(&sizes, sizeof sizes);
  for (std::string_view view : views) Note(view.data(), view.size());
}

void LineMemo::Keep(const Key& key, const Recorder& recorder, CarriedText set,
                    const TableState& state) {
  if (!recorder.ended_ || recorder.unfit_ || key.line.size() > kLongestLine ||
      !FitsIn<std::uint8_t>(recorder.lines_)) {
    return;
  }
  const auto texts = TextsSet(set, state);
  std::size_t size = sizeof(RecordHead) + key.line.size() + recorder.size_;
  for (const std::string* text : texts) {
    if (text == nullptr) continue;
    if (!FitsIn<std::uint16_t>(text->size())) return;
    size += sizeof(std::uint16_t) + text->size();
  }
  if (size > store_bytes_ / kStoreShareOfOneRecord || !FitsIn<std::uint16_t>(size)) return;

  const std::uint64_t position = Allocate(size);
  char* out = At(position);
  const RecordHead head{
      static_cast<std::uint16_t>(size),           static_cast<std::uint16_t>(recorder.size_),
      static_cast<std::uint8_t>(key.line.size()), key.mode,
      static_cast<std::uint8_t>(recorder.lines_), set};
  std::memcpy(out, &head, sizeof head);
  out += sizeof head;
  // An empty line may hold no pointer, which memcpy must not be given;
  // the calls hold at least the report.
  if (!key.line.empty()) std::memcpy(out, key.line.data(), key.line.size());
  out += key.line.size();
  std::memcpy(out, recorder.calls_, recorder.size_);
  out += recorder.size_;
  for (const std::string* text : texts) {
    if (text == nullptr) continue;
    const auto text_size = static_cast<std::uint16_t>(text->size());
    std::memcpy(out, &text_size, sizeof text_size);
    std::memcpy(out + sizeof text_size, text->data(), text->size());
    out += sizeof text_size + text->size();
  }
  PlaceFor(key.hash) = {key.hash, position};
}

std::uint64_t LineMemo::Allocate(std::size_t size) {
  // A record never wraps: what does not fit ahead of the store's end goes
  // to its start, in the next turn.
  if ((written_ & (turn_bytes_ - 1)) + size > store_bytes_) {
    written_ = (written_ | (turn_bytes_ - 1)) + 1;
  }
  const std::uint64_t position = written_;
  written_ += size;
  return position;
}

LineMemo::Way& LineMemo::PlaceFor(std::uint64_t hash) {
  // A place that holds nothing any more, or a line of the same hash;
  // otherwise the oldest.
  Way* set = SetOf(hash);
  Way* oldest = set;
  for (std::size_t w = 0; w < kWays; ++w) {
    if (!Intact(set[w].position) || set[w].hash == hash) return set[w];
    if (set[w].position < oldest->position) oldest = &set[w];
  }
  return *oldest;
}

}  // namespace prg2zarvo
