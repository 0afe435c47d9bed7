#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pack_archive.h"
#include "platform.h"

inline constexpr uint32_t kReplacementHeadSize = 272;

// A name field as stored, NUL and padding included; StoredName reads it.
using EntryName = std::array<char, kNameSize>;

struct PatchEntry {
  int32_t target = -1;  // -1: the archive has no entry of this name
  EntryName name{};
  uint32_t length = 0;
  const uint8_t* data = nullptr;  // inside the embedded resource
};

// How a set came from the program's embedded data.
enum class SetLoad {
  Loaded,
  Missing,  // the program holds no set of that number
  Damaged,  // a record runs past the end of the set
};

// One embedded replacement set, resolved against one opened archive.
class PatchSet {
 public:
  SetLoad Load(Platform& platform, int resource_number, const PackArchive& archive);
  // Parses a set from raw bytes, without resolving it; false when a record
  // runs past the end.
  bool Parse(ByteView bytes);
  void Resolve(const PackArchive& archive);
  // The bytes that applying the set would append to its archive.
  uint64_t AppendedLength() const;

  std::vector<PatchEntry> entries;
};
