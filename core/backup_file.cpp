#include "backup_file.h"

#include <cstring>

#include "le.h"
#include "pack_archive.h"

std::string BackupPath(const std::string& archive_path) { return archive_path + kBackupSuffix; }

namespace {

constexpr uint64_t kLargestHeader = kArchiveHeadSize + uint64_t(kEntryRecordSize) * kMostEntries;

bool ReadNumber(File& file, uint32_t& value) {
  uint8_t bytes[4];
  if (file.Read(bytes, 4) != 4) return false;
  value = LoadLE32(bytes);
  return true;
}

void AddNumber(Sha256& sum, uint32_t value) {
  uint8_t bytes[4];
  StoreLE32(bytes, value);
  sum.Update(bytes, 4);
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

// The trailer after the fields read: the tag, and the digest of every byte
// of the file before the digest.
bool TrailerMatches(File& file, const Backup& b, const std::vector<uint8_t>& patched) {
  uint8_t trailer[kTrailerSize];
  if (file.Read(trailer, kTrailerSize) != kTrailerSize) return false;
  if (std::memcmp(trailer, kTrailerTag, sizeof kTrailerTag) != 0) return false;
  Sha256 sum;
  AddNumber(sum, b.unpatched_length);
  AddNumber(sum, b.header_size);
  sum.Update(b.unpatched_header.data(), b.header_size);
  AddNumber(sum, b.patched_length);
  sum.Update(patched.data(), b.header_size);
  sum.Update(kTrailerTag, sizeof kTrailerTag);
  const Sha256::Digest digest = sum.Finish();
  return std::memcmp(trailer + sizeof kTrailerTag, digest.data(), digest.size()) == 0;
}

}  // namespace

std::optional<Backup> ReadBackup(File& file) {
  const uint64_t length = file.Length();
  Backup b;
  file.Seek(0);
  if (length < 8 || !ReadNumber(file, b.unpatched_length) || !ReadNumber(file, b.header_size))
    return std::nullopt;
  // Both bounds before the first allocation by header_size: no table of an
  // archive is larger, and no file holds more than its length.
  if (b.header_size > kLargestHeader || length < 8 + uint64_t(b.header_size)) return std::nullopt;
  b.unpatched_header.resize(b.header_size);
  if (file.Read(b.unpatched_header.data(), b.header_size) != b.header_size) return std::nullopt;
  if (!WholeTable(b.unpatched_header) || b.unpatched_length < b.header_size) return std::nullopt;

  const uint64_t fields_end = 12 + 2 * uint64_t(b.header_size);
  if (length < fields_end) return b;
  if (!ReadNumber(file, b.patched_length)) return b;
  std::vector<uint8_t> patched(b.header_size);
  if (file.Read(patched.data(), b.header_size) != b.header_size) return b;
  if (length > fields_end) {
    // Cut inside the trailer: the install never got to the archive.
    if (length < fields_end + kTrailerSize) return b;
    if (length > fields_end + kTrailerSize || !TrailerMatches(file, b, patched)) return std::nullopt;
  }
  if (b.patched_length < b.unpatched_length || !OnlyReplacedFieldsDiffer(b.unpatched_header, patched))
    return b;
  b.patched_header = std::move(patched);
  b.complete = true;
  return b;
}

void BackupWriter::Put(const void* data, uint32_t n) {
  file_.Write(data, n);
  sum_.Update(data, n);
}

void BackupWriter::PutNumber(uint32_t value) {
  uint8_t bytes[4];
  StoreLE32(bytes, value);
  Put(bytes, 4);
}

void BackupWriter::WriteHead(uint32_t unpatched_length, const std::vector<uint8_t>& header) {
  PutNumber(unpatched_length);
  PutNumber(static_cast<uint32_t>(header.size()));
  Put(header.data(), static_cast<uint32_t>(header.size()));
}

void BackupWriter::WriteTail(uint32_t patched_length, const std::vector<uint8_t>& header) {
  uint8_t length[4];
  StoreLE32(length, patched_length);
  uint8_t trailer[kTrailerSize];
  std::memcpy(trailer, kTrailerTag, sizeof kTrailerTag);
  sum_.Update(length, sizeof length);
  sum_.Update(header.data(), header.size());
  sum_.Update(kTrailerTag, sizeof kTrailerTag);
  const Sha256::Digest digest = sum_.Finish();
  std::memcpy(trailer + sizeof kTrailerTag, digest.data(), digest.size());
  const ByteView tail[] = {{length, sizeof length}, {header.data(), header.size()}, {trailer, kTrailerSize}};
  file_.WriteGather(tail);
}
