// Where each work item of a conversion was written, in a few bytes an item:
// its source line, its rule and its output line. A run that prints its
// diagnostics with their places in the output but lists no items keeps
// these instead of the items, in a spill buffer, so that its memory does not
// grow with the number of items.
#ifndef PRG2ZARVO_BATCH_CORE_ITEM_PLACES_H_
#define PRG2ZARVO_BATCH_CORE_ITEM_PLACES_H_

#include <cstddef>

#include "batch/core/spill.h"
#include "rules/rule.h"

namespace prg2zarvo {

struct ItemPlace {
  long source_line = 0;  // from 1
  long output_line = 0;  // from 1
  Rule rule = Rule::kNone;
};

class ItemPlaces {
 public:
  explicit ItemPlaces(std::size_t memory_limit = kDefaultSpillMemory) : records_(memory_limit) {}

  // Appends one, in the order of the output lines.
  void Add(const ItemPlace& place);
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // The first failure to keep a record; none while all were kept.
  SystemError error() const { return records_.error(); }

  // Reads the places back in order; the places must not change meanwhile.
  class Reader {
   public:
    explicit Reader(const ItemPlaces& places) : reader_(places.records_) {}
    // False at the end or once a read failed.
    bool Next(ItemPlace* place);

   private:
    SpillBuffer::Reader reader_;
  };

 private:
  SpillBuffer records_;
  std::size_t count_ = 0;
};

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CORE_ITEM_PLACES_H_
