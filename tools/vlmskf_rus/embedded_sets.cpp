#include "embedded_sets.h"

#include <cstdint>

// Laid out by the generated embedded_sets.S: one row per set, the set's
// bytes themselves pulled in from the packed files with .incbin.
struct EmbeddedSetRow {
  uint64_t number;
  const uint8_t* begin;
  const uint8_t* end;
};

extern "C" const EmbeddedSetRow vlm_embedded_sets[];
extern "C" const uint64_t vlm_embedded_set_count;

std::map<int, ByteView> EmbeddedSets() {
  std::map<int, ByteView> sets;
  for (uint64_t i = 0; i < vlm_embedded_set_count; ++i) {
    const EmbeddedSetRow& row = vlm_embedded_sets[i];
    sets[static_cast<int>(row.number)] = {row.begin, static_cast<size_t>(row.end - row.begin)};
  }
  return sets;
}
