#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "closing_message.h"
#include "le.h"
#include "name_index.h"
#include "platform.h"

inline constexpr uint32_t kArchiveHeadSize = 20;
inline constexpr uint32_t kEntryRecordSize = 288;
inline constexpr uint32_t kNameSize = 264;
// Offsets inside an entry record.
inline constexpr uint32_t kRecordNum = 4;
inline constexpr uint32_t kRecordName = 8;
inline constexpr uint32_t kRecordSizeA = 272;
// Far more records than any archive of the game has, and a table that the
// 32-bit executable holds with room to spare; a count beyond is damage.
inline constexpr uint32_t kMostEntries = 1u << 18;
// Positions and offsets in the table are 32-bit, so no archive of the game
// is longer, nor may an install make one longer.
inline constexpr uint64_t kMostArchiveLength = 0xFFFFFFFFu;

// A stored name: its bytes up to the terminating NUL, or all of the field
// when it has none. Names compare as these bytes, case and all.
inline std::string_view StoredName(const char* field) {
  size_t length = 0;
  while (length < kNameSize && field[length] != '\0') ++length;
  return {field, length};
}

// Where record `number` begins in the header.
inline constexpr size_t RecordPos(uint32_t number) {
  return kArchiveHeadSize + size_t(kEntryRecordSize) * number;
}

// One entry record, read where it lies in the archive's header: a large
// table costs no more than its own bytes.
class PackEntry {
 public:
  PackEntry(const uint8_t* header, uint32_t number)
      : record_(header + RecordPos(number)) {}

  uint32_t num() const { return Field(kRecordNum); }
  std::string_view name() const {
    return StoredName(reinterpret_cast<const char*>(record_ + kRecordName));
  }
  uint32_t size_a() const { return Field(kRecordSizeA); }
  uint32_t size_b() const { return Field(kRecordSizeA + 4); }
  uint32_t compressed() const { return Field(kRecordSizeA + 8); }
  uint32_t offset() const { return Field(kRecordSizeA + 12); }

 private:
  uint32_t Field(uint32_t at) const { return LoadLE32(record_ + at); }

  const uint8_t* record_;
};

// One archive's table, read once and rewritten in memory by the patcher.
class PackArchive {
 public:
  static constexpr uint32_t kNotFound = NameIndex::kNotFound;

  // Reads the table through a read handle of its own, closed once the
  // table is read, telling what stood in the way.
  bool Open(Platform& platform, const std::string& path, const std::string& short_name);
  // The same through the archive as the caller opened it, which stays
  // open; null when it is not there, which is told as an archive that
  // does not open.
  bool Open(Platform& platform, InFile* file, const std::string& path, const std::string& short_name);
  // Reads the table from an open archive, name and path already set:
  // nothing when it is whole, otherwise what is wrong with it.
  std::optional<Finding> Read(InFile& file);

  // Valid while the header is neither resized nor replaced.
  PackEntry entry(uint32_t number) const { return {header.data(), number}; }
  // The first entry in record order with exactly that name. The first call
  // indexes the table, so that resolving a whole set stays linear in it.
  uint32_t FindByName(std::string_view name) const;
  // Points the record at `length` bytes of uncompressed data at `offset`
  // in the data area.
  void PointAt(uint32_t number, uint32_t length, uint32_t offset);
  // Frees the table and its index once the archive is written, so that an
  // install holds no more than the tables it has yet to write.
  void ReleaseTable();

  std::string name;
  std::string path;
  uint64_t file_length = 0;
  uint32_t entry_count = 0;
  uint32_t header_size = 0;
  std::vector<uint8_t> header;
  bool has_uncompressed = false;

 private:
  // Filled by the first FindByName: what it holds follows from the header,
  // whose names the patcher never rewrites.
  mutable NameIndex index_;
};
