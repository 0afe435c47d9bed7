/*
 * Decodes archive tables and backups straight from their bytes. ReadBackupBytes goes in stages,
 * each length check guarding the reads after it, so a backup cut short yields the fields it holds
 * and leaves the later flags false.
 */
#include "format_reader.h"

#include <algorithm>

#include "le.h"
#include "sha256.h"

uint32_t EntryCount(const fixture::Bytes& archive) {
  return archive.size() < kArchiveHeadSize ? 0 : LoadLE32(archive.data() + fixture::kCountAt);
}

// Nothing here checks bounds: the record must lie inside the archive, so compare number with
// EntryCount first.
uint32_t RecordField(const fixture::Bytes& archive, uint32_t number, uint32_t field) {
  return LoadLE32(archive.data() + FieldPos(number, field));
}

BackupBytes ReadBackupBytes(const fixture::Bytes& backup) {
  BackupBytes b;
  if (backup.size() < BackupLayout::kUnpatchedHeader) return b;
  b.unpatched_length = LoadLE32(backup.data() + BackupLayout::kUnpatchedLength);
  b.at.header_size = LoadLE32(backup.data() + BackupLayout::kHeaderSize);
  const auto begin = backup.begin();
  // With a header size of 100, the old half needs 8 + 100 = 108 bytes and all five fields 108 + 4
  // + 100 = 212. The sums are 64-bit, so a huge size read from a damaged file cannot wrap.
  b.old_half = backup.size() >= b.at.patched_length();
  if (!b.old_half) return b;
  b.unpatched_header.assign(begin + BackupLayout::kUnpatchedHeader, begin + b.at.patched_length());
  b.fields = backup.size() >= b.at.fields_end();
  if (!b.fields) return b;
  b.patched_length = LoadLE32(backup.data() + b.at.patched_length());
  b.patched_header.assign(begin + b.at.patched_header(), begin + b.at.fields_end());
  if (backup.size() == b.at.fields_end()) {
    b.whole = true;
  } else if (backup.size() == b.at.end() &&
             std::equal(kTrailerTag, kTrailerTag + sizeof kTrailerTag, begin + b.at.fields_end())) {
    Sha256 sum;
    sum.Update(backup.data(), b.at.digest());
    const Sha256::Digest digest = sum.Finish();
    b.whole = std::equal(digest.begin(), digest.end(), begin + b.at.digest());
  }
  return b;
}
