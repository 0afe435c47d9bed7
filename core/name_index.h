#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class PackArchive;

// Entry numbers of one table by name, in a hash table of numbers: the names
// themselves stay in the table's header. Each name keeps its first entry.
class NameIndex {
 public:
  static constexpr uint32_t kNotFound = 0xFFFFFFFFu;

  bool built() const { return !slots_.empty(); }
  void Build(const PackArchive& archive);
  void Clear() { slots_.clear(); }
  uint32_t Find(const PackArchive& archive, std::string_view name) const;

 private:
  struct Slot {
    uint32_t hash = 0;
    uint32_t entry = 0;  // entry number + 1; 0 marks a free slot
  };

  // The slot where `name` is or would go. The hash is kept beside the
  // number, so that probing reads a name from the header only when its
  // hash matches: the header is far larger than any cache.
  size_t Place(const PackArchive& archive, std::string_view name, uint32_t hash) const;

  std::vector<Slot> slots_;
};
