/*
 * Judges archives and backups from their bytes on disk, without asking the installer. Classify
 * reads both files, checks the backup against the archive with TableFitsFile, then rebuilds the
 * original in memory and compares it. BackupKnowsOriginal looks at the backup's old half alone, so
 * it can also answer for a backup that was never finished.
 */
#include "archive_check.h"

#include <algorithm>

#include "format_reader.h"

const char* ToString(ArchiveState state) {
  switch (state) {
    case ArchiveState::Original: return "original";
    case ArchiveState::Patched: return "patched";
    case ArchiveState::Broken: return "broken";
  }
  return "?";
}

bool BackupKnowsOriginal(const fixture::Bytes& backup, const fixture::Bytes& original) {
  const BackupBytes b = ReadBackupBytes(backup);
  const uint64_t h = b.at.header_size;
  // The order matters: the size is checked before TableSize looks at the head, and the tables are
  // compared only once their sizes agree.
  return original.size() >= kArchiveHeadSize && b.old_half && h == TableSize(original) &&
         b.unpatched_length == original.size() &&
         std::equal(original.begin(), original.begin() + h, b.unpatched_header.begin());
}

bool TableFitsFile(const fixture::Bytes& archive) {
  if (archive.size() < kArchiveHeadSize) return false;
  const uint32_t n = EntryCount(archive);
  const uint64_t h = TableSize(n);
  if (h > archive.size()) return false;
  for (uint32_t i = 0; i < n; ++i) {
    // Record offsets count from the end of the table. The sum starts with the 64-bit h, so it
    // cannot wrap: offset 0xFFFFFFF0 plus size 0x20 would be 0x10 in 32 bits and seem to fit. An
    // end equal to the file's length still fits.
    const uint64_t end = h + RecordField(archive, i, fixture::kRecordOffset) +
                         RecordField(archive, i, fixture::kRecordSizeB);
    if (end > archive.size()) return false;
  }
  return true;
}

ArchiveState Classify(const fixture::GameFolder& folder, const std::string& path,
                      const fixture::Bytes& original) {
  const std::string backup_path = BackupPath(path);
  fixture::Bytes archive = folder.Read(path);
  // Without a backup there is no way back, so one changed byte makes the archive Broken.
  if (!folder.Exists(backup_path))
    return archive == original ? ArchiveState::Original : ArchiveState::Broken;

  const BackupBytes backup = ReadBackupBytes(folder.Read(backup_path));
  const uint64_t h = backup.at.header_size;
  if (!backup.whole || archive.size() < h) return ArchiveState::Broken;
  // The last two bounds protect the restore below: the old length must lie inside the archive and
  // leave room for the old table.
  if (archive.size() != backup.patched_length ||
      fixture::Bytes(archive.begin(), archive.begin() + h) != backup.patched_header ||
      !TableFitsFile(archive) || backup.unpatched_length > archive.size() || backup.unpatched_length < h)
    return ArchiveState::Broken;

  // What a restore from this backup would give back.
  fixture::Bytes restored(archive.begin(), archive.begin() + backup.unpatched_length);
  // With an old length of 1000 and an archive of 1300 bytes, the first 1000 are kept and the old
  // table is laid over their beginning.
  std::copy(backup.unpatched_header.begin(), backup.unpatched_header.end(), restored.begin());
  return restored == original ? ArchiveState::Patched : ArchiveState::Broken;
}
