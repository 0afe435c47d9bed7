#include "archive_check.h"

#include <algorithm>

#include "le.h"
#include "sha256.h"

const char* ToString(ArchiveState state) {
  switch (state) {
    case ArchiveState::Original: return "original";
    case ArchiveState::Patched: return "patched";
    case ArchiveState::Broken: return "broken";
  }
  return "?";
}

bool BackupWhole(const fixture::Bytes& backup) {
  if (backup.size() < 8) return false;
  const uint64_t fields = 12 + 2 * uint64_t(LoadLE32(backup.data() + 4));
  if (backup.size() == fields) return true;
  if (backup.size() != fields + 40) return false;
  const char tag[] = "JBAKS256";
  if (!std::equal(tag, tag + 8, backup.begin() + fields)) return false;
  Sha256 sum;
  sum.Update(backup.data(), fields + 8);
  const Sha256::Digest digest = sum.Finish();
  return std::equal(digest.begin(), digest.end(), backup.begin() + fields + 8);
}

bool TableFitsFile(const fixture::Bytes& archive) {
  if (archive.size() < 20) return false;
  uint64_t n = LoadLE32(archive.data() + 12);
  uint64_t h = 20 + 288 * n;
  if (h > archive.size()) return false;
  for (uint64_t i = 0; i < n; ++i) {
    const uint8_t* r = archive.data() + 20 + 288 * i;
    uint64_t end = h + LoadLE32(r + 284) + LoadLE32(r + 276);
    if (end > archive.size()) return false;
  }
  return true;
}

ArchiveState Classify(const fixture::GameFolder& folder, const std::string& path,
                      const fixture::Bytes& original) {
  const std::string backup_path = path + ".jbak";
  fixture::Bytes archive = folder.Read(path);
  if (!folder.Exists(backup_path))
    return archive == original ? ArchiveState::Original : ArchiveState::Broken;

  fixture::Bytes backup = folder.Read(backup_path);
  if (backup.size() < 8) return ArchiveState::Broken;
  uint64_t h = LoadLE32(backup.data() + 4);
  if (!BackupWhole(backup) || archive.size() < h) return ArchiveState::Broken;
  uint32_t unpatched_length = LoadLE32(backup.data());
  uint32_t patched_length = LoadLE32(backup.data() + 8 + h);
  fixture::Bytes unpatched_header(backup.begin() + 8, backup.begin() + 8 + h);
  fixture::Bytes patched_header(backup.begin() + 12 + h, backup.begin() + 12 + 2 * h);
  if (archive.size() != patched_length ||
      fixture::Bytes(archive.begin(), archive.begin() + h) != patched_header ||
      !TableFitsFile(archive) || unpatched_length > archive.size() || unpatched_length < h)
    return ArchiveState::Broken;

  // What a restore from this backup would give back.
  fixture::Bytes restored(archive.begin(), archive.begin() + unpatched_length);
  std::copy(unpatched_header.begin(), unpatched_header.end(), restored.begin());
  return restored == original ? ArchiveState::Patched : ArchiveState::Broken;
}
