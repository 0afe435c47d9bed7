#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform.h"

inline constexpr uint32_t kArchiveHeadSize = 20;
inline constexpr uint32_t kEntryRecordSize = 288;
inline constexpr uint32_t kNameSize = 264;
// Offsets inside an entry record.
inline constexpr uint32_t kRecordNum = 4;
inline constexpr uint32_t kRecordName = 8;
inline constexpr uint32_t kRecordSizeA = 272;

using EntryName = std::array<char, kNameSize>;

// Compares two stored names up to their terminating NUL, byte for byte.
bool SameName(const EntryName& a, const EntryName& b);

struct PackEntry {
  uint32_t num = 0;
  EntryName name{};
  uint32_t size_a = 0;
  uint32_t size_b = 0;
  uint32_t compressed = 0;
  uint32_t offset = 0;
  uint32_t record_pos = 0;
};

// One archive's table, read once and rewritten in memory by the patcher.
class PackArchive {
 public:
  static constexpr uint32_t kNotFound = 0xFFFFFFFFu;

  bool Open(Platform& platform, const std::string& path, const std::string& short_name);
  uint32_t FindByName(const EntryName& name) const;

  std::string name;
  std::string path;
  uint64_t file_length = 0;
  uint32_t entry_count = 0;
  uint32_t header_size = 0;
  std::vector<uint8_t> header;
  std::vector<PackEntry> entries;
  bool has_uncompressed = false;
};
