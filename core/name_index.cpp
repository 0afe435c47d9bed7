#include "name_index.h"

#include "fnv1a.h"
#include "pack_archive.h"

size_t NameIndex::Place(const PackArchive& archive, std::string_view name, uint32_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.entry == 0 || (slot.hash == hash && archive.entry(slot.entry - 1).name() == name))
      return at;
  }
}

void NameIndex::Build(const PackArchive& archive) {
  // At most half full, so that probes stay short and always meet a free
  // slot; a power of two, so that the hash folds with a mask.
  size_t size = 2;
  while (size < 2 * size_t(archive.entry_count)) size *= 2;
  slots_.assign(size, Slot{});
  for (uint32_t i = 0; i < archive.entry_count; ++i) {
    const std::string_view name = archive.entry(i).name();
    const uint32_t hash = Fnv1a(name);
    Slot& slot = slots_[Place(archive, name, hash)];
    if (slot.entry == 0) slot = {hash, i + 1};  // a repeated name stays with its first entry
  }
}

uint32_t NameIndex::Find(const PackArchive& archive, std::string_view name) const {
  const Slot& slot = slots_[Place(archive, name, Fnv1a(name))];
  return slot.entry == 0 ? kNotFound : slot.entry - 1;
}
