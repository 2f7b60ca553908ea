/*
 * Packs each place into a fixed-size binary record appended to the spill buffer, and unpacks the
 * records in the same order. Reader must read with the same Record layout that Add writes.
 */
#include "batch/core/item_places.h"

#include <cstdint>
#include <cstring>

namespace prg2zarvo {

namespace {

struct Record {
  std::int64_t source_line;
  std::int64_t output_line;
  std::uint8_t rule;
};

}  // namespace

void ItemPlaces::Add(const ItemPlace& place) {
  Record record{};
  record.source_line = place.source_line;
  record.output_line = place.output_line;
  // Rule values have to fit in eight bits to survive the round trip.
  record.rule = static_cast<std::uint8_t>(place.rule);
  records_.Write(reinterpret_cast<const char*>(&record), sizeof record);
  ++count_;
}

bool ItemPlaces::Reader::Next(ItemPlace* place) {
  Record record;
  if (!reader_.Read(reinterpret_cast<char*>(&record), sizeof record)) return false;
  place->source_line = static_cast<long>(record.source_line);
  place->output_line = static_cast<long>(record.output_line);
  place->rule = static_cast<Rule>(record.rule);
  return true;
}

}  // namespace prg2zarvo
