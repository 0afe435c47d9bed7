#include "backup_file.h"

#include "le.h"
#include "pack_archive.h"

std::string BackupPath(const std::string& archive_path) { return archive_path + kBackupSuffix; }

namespace {

bool ReadNumber(File& file, uint32_t& value) {
  uint8_t bytes[4];
  if (file.Read(bytes, 4) != 4) return false;
  value = LoadLE32(bytes);
  return true;
}

void WriteNumber(File& file, uint32_t value) {
  uint8_t bytes[4];
  StoreLE32(bytes, value);
  file.Write(bytes, 4);
}

// A table as an archive holds it: its own count gives its size.
bool WholeTable(const std::vector<uint8_t>& header) {
  if (header.size() < kArchiveHeadSize) return false;
  const uint64_t count = LoadLE32(header.data() + 12);
  return header.size() == kArchiveHeadSize + kEntryRecordSize * count;
}

// The patcher rewrites the last four fields of a record and nothing else.
bool OnlyReplacedFieldsDiffer(const std::vector<uint8_t>& old_header,
                              const std::vector<uint8_t>& new_header) {
  for (size_t i = 0; i < old_header.size(); ++i) {
    if (old_header[i] == new_header[i]) continue;
    if (i < kArchiveHeadSize || (i - kArchiveHeadSize) % kEntryRecordSize < kRecordSizeA)
      return false;
  }
  return true;
}

}  // namespace

std::optional<Backup> ReadBackup(File& file) {
  const uint64_t length = file.Length();
  Backup b;
  file.Seek(0);
  if (length < 8 || !ReadNumber(file, b.unpatched_length) || !ReadNumber(file, b.header_size))
    return std::nullopt;
  if (length < 8 + uint64_t(b.header_size)) return std::nullopt;
  b.unpatched_header.resize(b.header_size);
  if (file.Read(b.unpatched_header.data(), b.header_size) != b.header_size) return std::nullopt;
  if (!WholeTable(b.unpatched_header) || b.unpatched_length < b.header_size) return std::nullopt;

  if (length < 12 + 2 * uint64_t(b.header_size)) return b;
  if (!ReadNumber(file, b.patched_length)) return b;
  std::vector<uint8_t> patched(b.header_size);
  if (file.Read(patched.data(), b.header_size) != b.header_size) return b;
  if (b.patched_length < b.unpatched_length || !OnlyReplacedFieldsDiffer(b.unpatched_header, patched))
    return b;
  b.patched_header = std::move(patched);
  b.complete = true;
  return b;
}

void WriteBackupHead(File& file, uint32_t unpatched_length, const std::vector<uint8_t>& header) {
  WriteNumber(file, unpatched_length);
  WriteNumber(file, static_cast<uint32_t>(header.size()));
  file.Write(header.data(), static_cast<uint32_t>(header.size()));
}

void WriteBackupTail(File& file, uint32_t patched_length, const std::vector<uint8_t>& header) {
  WriteNumber(file, patched_length);
  file.Write(header.data(), static_cast<uint32_t>(header.size()));
}
