/*
 * Judges what a cut-short run left of an archive by comparing the bytes on disk with the original
 * ones. Classify settles the clear cases. Where it finds the archive broken, Assess weighs the
 * backup's lengths and headers against the archive.
 */
#include "recovery_check.h"

#include <algorithm>

#include "archive_check.h"
#include "format_reader.h"

const char* ToString(Recovery state) {
  switch (state) {
    case Recovery::Original: return "original";
    case Recovery::Patched: return "patched";
    case Recovery::Unfinished: return "unfinished";
    case Recovery::StaleBackup: return "original beside a stale backup";
    case Recovery::Broken: return "broken";
  }
  return "?";
}

Recovery Assess(const fixture::GameFolder& folder, const std::string& path,
                const fixture::Bytes& original) {
  switch (Classify(folder, path, original)) {
    case ArchiveState::Original: return Recovery::Original;
    case ArchiveState::Patched: return Recovery::Patched;
    case ArchiveState::Broken: break;
  }
  using fixture::Bytes;
  if (!folder.Exists(BackupPath(path))) return Recovery::Broken;
  const Bytes archive = folder.Read(path);
  const BackupBytes backup = ReadBackupBytes(folder.Read(BackupPath(path)));
  const uint64_t h = backup.at.header_size;
  // An untouched archive is never broken, whatever lies beside it.
  const Recovery otherwise = archive == original ? Recovery::StaleBackup : Recovery::Broken;
  if (!backup.whole) return otherwise;

  // The length test on h comes before the header copy, which would run past the end of a shorter
  // original.
  if (backup.unpatched_length != original.size() || h > original.size() ||
      Bytes(original.begin(), original.begin() + h) != backup.unpatched_header)
    return otherwise;
  // The archive's length is tested first because std::equal has no end for its second range.
  if (archive.size() < backup.unpatched_length || archive.size() > backup.patched_length ||
      !TableFitsFile(archive) ||
      !std::equal(original.begin() + h, original.end(), archive.begin() + h))
    return otherwise;
  // A header write cut midway mixes both versions: old 1 2, new 3 4, found 3 2 still passes.
  for (uint64_t i = 0; i < h; ++i)
    if (archive[i] != backup.unpatched_header[i] && archive[i] != backup.patched_header[i]) return otherwise;
  return Recovery::Unfinished;
}
