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
  // The slot where `name` is or would go.
  size_t Slot(const PackArchive& archive, std::string_view name) const;

  std::vector<uint32_t> slots_;  // entry number + 1; 0 marks a free slot
};
