#include "recovery_check.h"

#include <algorithm>

#include "archive_check.h"
#include "le.h"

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
  if (!folder.Exists(path + ".jbak")) return Recovery::Broken;
  const Bytes archive = folder.Read(path);
  const Bytes backup = folder.Read(path + ".jbak");
  const uint64_t h = backup.size() >= 8 ? LoadLE32(backup.data() + 4) : 0;
  const bool complete = BackupWhole(backup);
  // An untouched archive is never broken, whatever lies beside it.
  const Recovery otherwise = archive == original ? Recovery::StaleBackup : Recovery::Broken;
  if (!complete) return otherwise;

  const uint32_t unpatched_length = LoadLE32(backup.data());
  const uint32_t patched_length = LoadLE32(backup.data() + 8 + h);
  const Bytes unpatched_header(backup.begin() + 8, backup.begin() + 8 + h);
  const Bytes patched_header(backup.begin() + 12 + h, backup.begin() + 12 + 2 * h);
  if (unpatched_length != original.size() || h > original.size() ||
      Bytes(original.begin(), original.begin() + h) != unpatched_header)
    return otherwise;
  if (archive.size() < unpatched_length || archive.size() > patched_length ||
      !TableFitsFile(archive) ||
      !std::equal(original.begin() + h, original.end(), archive.begin() + h))
    return otherwise;
  for (uint64_t i = 0; i < h; ++i)
    if (archive[i] != unpatched_header[i] && archive[i] != patched_header[i]) return otherwise;
  return Recovery::Unfinished;
}
