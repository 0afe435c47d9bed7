/*
 * Loads an archive's table into memory, checks it, and serves lookups and edits from that copy.
 * Both forms of Open end in Read, which returns damage as a finding for Open to tell. FindByName
 * and PointAt need a table that Read accepted, and ReleaseTable ends their use until the next
 * Read.
 */
#include "pack_archive.h"

#include "le.h"

bool PackArchive::Open(Platform& platform, const std::string& archive_path,
                       const std::string& short_name) {
  std::unique_ptr<InFile> file = platform.OpenSharedRead(archive_path);
  if (!Open(platform, file.get(), archive_path, short_name)) return false;
  file->Close();
  return true;
}

bool PackArchive::Open(Platform& platform, InFile* file, const std::string& archive_path,
                       const std::string& short_name) {
  name = short_name;
  path = archive_path;
  if (!file) {
    Tell(platform, {Finding::What::CannotOpenForReading, name});
    return false;
  }
  if (const std::optional<Finding> damage = Read(*file)) {
    Tell(platform, *damage);
    return false;
  }
  return true;
}

std::optional<Finding> PackArchive::Read(InFile& file) {
  // What an earlier table left is dropped first, so that a lookup after a second Read cannot
  // answer from the old index.
  has_uncompressed = false;
  index_.Clear();
  header.clear();
  file_length = file.Length();
  // Positions and offsets in the table are 32-bit: a longer file is no
  // archive of the game, and nothing may be narrowed to 32 bits before.
  if (file_length > kMostArchiveLength) {
    return Finding{Finding::What::HugeArchive, name};
  }
  // The table's size is checked against the file before anything is
  // allocated by it, so a damaged count cannot ask for gigabytes.
  if (file_length < kArchiveHeadSize) {
    return Finding{Finding::What::TableCutShort, name};
  }
  uint8_t count[4];
  file.Seek(12);
  if (file.Read(count, 4) != 4) {
    return Finding{Finding::What::TableCutShort, name};
  }
  entry_count = LoadLE32(count);
  if (entry_count > kMostEntries) {
    return Finding{Finding::What::HugeTable, name};
  }
  uint64_t size = kArchiveHeadSize + uint64_t(kEntryRecordSize) * entry_count;
  if (size > file_length) {
    return Finding{Finding::What::TableCutShort, name};
  }
  // The narrowing loses nothing: size is at most file_length, which was held to kMostArchiveLength
  // above.
  header_size = static_cast<uint32_t>(size);

  header.resize(header_size);
  file.Seek(0);
  if (file.Read(header.data(), header_size) != header_size) {
    return Finding{Finding::What::TableCutShort, name};
  }

  for (uint32_t i = 0; i < entry_count; ++i) {
    const PackEntry e = entry(i);
    // Each record must carry its own position, so entry 5 has to say 5.
    if (e.num() != i) return Finding{Finding::What::BadRecordNumber, name};
    if (e.compressed() == 0) has_uncompressed = true;
  }
  return std::nullopt;
}

uint32_t PackArchive::FindByName(std::string_view wanted) const {
  // The index is built at the first lookup, so a table that is only checked never pays for it.
  if (!index_.built()) index_.Build(*this);
  return index_.Find(*this, wanted);
}

void PackArchive::PointAt(uint32_t number, uint32_t length, uint32_t offset) {
  // Four neighbouring fields are rewritten: length 100 at offset 5000 gives 100, 100, 0, 5000, the
  // zero marking the entry as stored uncompressed. Only the copy in memory changes, and
  // has_uncompressed keeps its value.
  uint8_t* r = header.data() + RecordPos(number) + kRecordSizeA;
  StoreLE32(r, length);
  StoreLE32(r + 4, length);
  StoreLE32(r + 8, 0);
  StoreLE32(r + 12, offset);
}

void PackArchive::ReleaseTable() {
  // Swapping with an empty vector gives the memory back, where clear() may keep it. entry_count
  // stays as it was, so it no longer says that entries can be read.
  std::vector<uint8_t>().swap(header);
  index_ = NameIndex();
}
