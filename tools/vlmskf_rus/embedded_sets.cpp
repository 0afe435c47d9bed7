#include "embedded_sets.h"

#include "le.h"
#include "posix_platform.h"

// Laid out by the generated embedded_sets.S: one row per set, the set's
// bytes and its replacements' list lines pulled in from the packed files
// with .incbin.
struct EmbeddedSetRow {
  uint64_t number;
  const uint8_t* begin;
  const uint8_t* end;
  const uint8_t* lines_begin;
  const uint8_t* lines_end;
};

extern "C" const EmbeddedSetRow vlm_embedded_sets[];
extern "C" const uint64_t vlm_embedded_set_count;

std::map<int, ByteView> EmbeddedSets() {
  std::map<int, ByteView> sets;
  for (uint64_t i = 0; i < vlm_embedded_set_count; ++i) {
    const EmbeddedSetRow& row = vlm_embedded_sets[i];
    sets[static_cast<int>(row.number)] = {row.begin, static_cast<size_t>(row.end - row.begin),
                                          LetGoMappedPages};
  }
  return sets;
}

std::string ListLine(int set_number, uint32_t index) {
  const std::string list = "set" + std::to_string(set_number) + ".list";
  for (uint64_t i = 0; i < vlm_embedded_set_count; ++i) {
    const EmbeddedSetRow& row = vlm_embedded_sets[i];
    if (static_cast<int>(row.number) != set_number) continue;
    if (uint64_t(index) * 4 + 4 <= uint64_t(row.lines_end - row.lines_begin))
      return list + ":" + std::to_string(LoadLE32(row.lines_begin + 4 * uint64_t(index)));
  }
  // The build packs every set with its lines; this only keeps a reader of
  // a mismatched pair from reading past them.
  return list + ", replacement " + std::to_string(index + 1);
}
