#include "pack_archive.h"

#include <cstring>

#include "le.h"
#include "texts.h"

bool SameName(const EntryName& a, const EntryName& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

// Far more records than any archive of the game has, and a table that the
// 32-bit executable holds with room to spare; a count beyond is damage.
static constexpr uint32_t kMostEntries = 1u << 18;

static void ReportDamaged(Platform& platform, const std::string& short_name,
                          std::string_view why = texts::kNotAnArchiveSuffix) {
  platform.Message(texts::kNotAnArchivePrefix.str() + short_name + std::string(why));
}

bool PackArchive::Open(Platform& platform, const std::string& archive_path,
                       const std::string& short_name) {
  has_uncompressed = false;
  name = short_name;
  path = archive_path;
  entries.clear();
  header.clear();

  std::unique_ptr<File> file = platform.OpenSharedRead(path);
  if (!file) {
    platform.Message(texts::kCannotOpenFile.str() + name);
    return false;
  }
  file_length = file->Length();
  // Positions and offsets in the table are 32-bit: a longer file is no
  // archive of the game, and nothing may be narrowed to 32 bits before.
  if (file_length > 0xFFFFFFFFu) {
    ReportDamaged(platform, name, texts::kHugeArchiveSuffix);
    return false;
  }
  // The table's size is checked against the file before anything is
  // allocated by it, so a damaged count cannot ask for gigabytes.
  if (file_length < kArchiveHeadSize) {
    ReportDamaged(platform, name);
    return false;
  }
  uint8_t count[4];
  file->Seek(12);
  if (file->Read(count, 4) != 4) {
    ReportDamaged(platform, name);
    return false;
  }
  entry_count = LoadLE32(count);
  if (entry_count > kMostEntries) {
    ReportDamaged(platform, name, texts::kHugeTableSuffix);
    return false;
  }
  uint64_t size = kArchiveHeadSize + uint64_t(kEntryRecordSize) * entry_count;
  if (size > file_length) {
    ReportDamaged(platform, name);
    return false;
  }
  header_size = static_cast<uint32_t>(size);

  header.resize(header_size);
  file->Seek(0);
  if (file->Read(header.data(), header_size) != header_size) {
    ReportDamaged(platform, name);
    return false;
  }

  entries.resize(entry_count);
  for (uint32_t i = 0; i < entry_count; ++i) {
    PackEntry& e = entries[i];
    e.record_pos = kArchiveHeadSize + kEntryRecordSize * i;
    const uint8_t* r = header.data() + e.record_pos;
    e.num = LoadLE32(r + kRecordNum);
    if (e.num != i) {
      platform.Message(texts::kBadRecordNumber);
      return false;
    }
    std::memcpy(e.name.data(), r + kRecordName, kNameSize);
    e.size_a = LoadLE32(r + kRecordSizeA);
    e.size_b = LoadLE32(r + kRecordSizeA + 4);
    e.compressed = LoadLE32(r + kRecordSizeA + 8);
    e.offset = LoadLE32(r + kRecordSizeA + 12);
    if (e.compressed == 0) has_uncompressed = true;
  }
  file->Close();
  return true;
}

uint32_t PackArchive::FindByName(const EntryName& wanted) const {
  for (uint32_t i = 0; i < entries.size(); ++i)
    if (SameName(entries[i].name, wanted)) return i;
  return kNotFound;
}
