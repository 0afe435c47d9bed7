#include "backup_file.h"

#include "le.h"

std::string BackupPath(const std::string& archive_path) { return archive_path + kBackupSuffix; }

static bool ReadNumber(File& file, uint32_t& value) {
  uint8_t bytes[4];
  if (file.Read(bytes, 4) != 4) return false;
  value = LoadLE32(bytes);
  return true;
}

std::optional<Backup> ReadBackup(File& file) {
  uint64_t length = file.Length();
  Backup b;
  file.Seek(0);
  if (length < 8 || !ReadNumber(file, b.unpatched_length) || !ReadNumber(file, b.header_size))
    return std::nullopt;
  if (length < 12 + 2 * uint64_t(b.header_size)) return std::nullopt;
  b.unpatched_header.resize(b.header_size);
  if (file.Read(b.unpatched_header.data(), b.header_size) != b.header_size) return std::nullopt;
  if (!ReadNumber(file, b.patched_length)) return std::nullopt;
  b.patched_header.resize(b.header_size);
  if (file.Read(b.patched_header.data(), b.header_size) != b.header_size) return std::nullopt;
  return b;
}

void WriteBackup(File& file, const Backup& b) {
  uint8_t number[4];
  StoreLE32(number, b.unpatched_length);
  file.Write(number, 4);
  StoreLE32(number, b.header_size);
  file.Write(number, 4);
  file.Write(b.unpatched_header.data(), b.header_size);
  StoreLE32(number, b.patched_length);
  file.Write(number, 4);
  file.Write(b.patched_header.data(), b.header_size);
}
