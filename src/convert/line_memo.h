// A bounded memory of line conversions: for a source line converted before,
// every call the converter made on its sink, to be made again without
// converting the line.
#ifndef PRG2ZARVO_CONVERT_LINE_MEMO_H_
#define PRG2ZARVO_CONVERT_LINE_MEMO_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "convert/line_writer.h"
#include "rules/output_sink.h"
#include "statements/table_state.h"

namespace prg2zarvo {

// How much a LineMemo holds: `sets` sets of LineMemo::kWays places in its
// index, the bytes of its store, which holds the lines kept and their calls
// one after another and, once full, takes the room of the oldest, and the
// `met` lines it notes as met once. `sets` and `met` are powers of two.
struct LineMemoSize {
  std::size_t sets = 1024;
  std::size_t store_bytes = 160 << 10;
  std::size_t met = 4096;

  // The bytes a memo of this size holds.
  std::size_t bytes() const;
  // The largest of this size and its halves, quarters and so on that holds
  // no more than `bytes`, down to an eighth of it.
  LineMemoSize Within(std::size_t bytes) const;
};

// Keeps lines the converter gives it, each with the calls it made for it
// (WriteOutputLine, then EndSourceLine) and the carried texts it set, and
// gives them back for the same line bytes and conversion mode. A line is
// kept the second time it is met, so that the many lines met only once do
// not push out the others. Holds a fixed amount of memory (240 KiB with
// the default size), whatever it is given. One thread uses it at a
// time; any number of converters may use it one after another.
class LineMemo {
 public:
  // A source line longer than this is never kept.
  static constexpr std::size_t kLongestLine = 240;
  static constexpr std::size_t kWays = 4;
  // The calls of one line take at most this many bytes as noted; a line
  // whose calls take more is not kept.
  static constexpr std::size_t kMostCallBytes = 1024;

  explicit LineMemo(LineMemoSize size = {});
  LineMemo(const LineMemo&) = delete;
  LineMemo& operator=(const LineMemo&) = delete;

  // A source line and the mode of the conversion that made its calls (what
  // the converter's options make of it; one memo serves every mode).
  struct Key {
    std::string_view line;
    std::uint8_t mode = 0;
    std::uint64_t hash = 0;
  };
  // `line` no longer than kLongestLine.
  static Key KeyOf(std::string_view line, std::uint8_t mode);

  // Makes again on `sink` the calls kept for `key` and sets in `state` the
  // carried texts its line set; false, doing nothing, when the line is not
  // kept. The texts of the report's views are the memo's and stay valid
  // during EndSourceLine.
  bool Replay(const Key& key, OutputSink& sink, TableState& state);
  // The same for a converter whose one sink is `writer`, which makes nothing
  // of the origins and the reports: the lines kept for `key` are put in it
  // with no call through the sink's table and no report made.
  bool ReplayLines(const Key& key, LineWriter& writer, TableState& state);

  // Whether the calls of the line of `key`, which Replay did not find,
  // are worth recording: true when it was met before. Notes it as met.
  bool MetBefore(const Key& key);

  // Passes every call on to the sink given to Begin and notes it, to keep
  // the line's calls with Keep.
  class Recorder : public OutputSink {
   public:
    // Begins the notes of another line, whose calls go on to `next`.
    void Begin(OutputSink& next) {
      next_ = &next;
      size_ = 0;
      lines_ = 0;
      ended_ = false;
      unfit_ = false;
    }
    void WriteOutputLine(std::size_t blank_count, std::string_view text,
                         const LineOrigin& origin) override;
    void EndSourceLine(const SourceLineReport& report) override;

   private:
    friend class LineMemo;
    void Note(const void* data, std::size_t size) {
      if (size > kMostCallBytes - size_) {
        unfit_ = true;
        return;
      }
      // An empty view may hold no pointer, which memcpy must not be given.
      if (size == 0) return;
      std::memcpy(calls_ + size_, data, size);
      size_ += size;
    }

    OutputSink* next_ = nullptr;
    char calls_[kMostCallBytes];
    std::size_t size_ = 0;
    std::size_t lines_ = 0;
    bool ended_ = false;
    // The calls cannot be kept.
    bool unfit_ = false;
  };

  // Keeps the calls `recorder` noted since its Begin as those of `key`,
  // with the carried text `set` as `state` holds it after the line (kNone
  // when the line set none). The line must not have read a carried text.
  // Calls that take more room than a line may have are not kept.
  void Keep(const Key& key, const Recorder& recorder, CarriedText set, const TableState& state);

  // The lines given back by Replay so far.
  long replayed() const { return replayed_; }

 private:
  friend struct LineMemoSize;
  struct Way {
    std::uint64_t hash = 0;
    // Where the line's record begins in the store, counted from the start
    // with every turn of the store.
    std::uint64_t position = 0;
  };

  // The places of a set share a cache line.
  struct alignas(64) Set {
    Way ways[kWays];
  };

  Way* SetOf(std::uint64_t hash) { return index_[hash & (sets_ - 1)].ways; }
  // True while the record at `position` has not been written over.
  bool Intact(std::uint64_t position) const { return written_ <= position + turn_bytes_; }
  char* At(std::uint64_t position) { return &store_[position & (turn_bytes_ - 1)]; }
  // Room for `size` bytes ahead of the end of the store; returns its position.
  std::uint64_t Allocate(std::size_t size);
  // The place in the set of `hash` a new record takes.
  Way& PlaceFor(std::uint64_t hash);
  // Finds the record kept for `key`, sets the carried texts it holds in
  // `state` and calls `make(calls, lines)` with its calls as noted and the
  // number of its output lines; false when none is kept.
  template <typename Make>
  bool Find(const Key& key, TableState& state, Make make);
  // Makes the calls noted at `calls` on `sink`.
  void MakeCalls(const char* calls, std::size_t lines, OutputSink& sink);

  const std::size_t sets_;
  const std::size_t store_bytes_;
  // The positions of a turn of the store: the least power of two that
  // holds it. A turn's first record is written at a multiple of it, so that
  // a record's place in the store is its position's lowest bits.
  const std::uint64_t turn_bytes_;
  const std::size_t met_count_;
  std::unique_ptr<Set[]> index_;
  std::unique_ptr<char[]> store_;
  // A part of the hash of each line met once, by another part of it.
  std::unique_ptr<std::uint32_t[]> met_;
  // The end of what was written, counted as `position` is.
  std::uint64_t written_;
  // What the report handed on by Replay points to.
  KeywordPrefix keyword_prefix_;
  long replayed_ = 0;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_CONVERT_LINE_MEMO_H_
