/*
 * Judges what a run left of an archive by following its backup the way the core would. The bytes
 * are wrapped as in-memory files and given to JudgeBackup; if a way back exists, it is walked on a
 * copy and the result compared with the original the test kept. The folder overloads read both
 * files and pass them to the byte overloads, so either form gives the same verdict.
 */
#include "recovery_check.h"

#include <algorithm>
#include <cstring>

#include "format_reader.h"

namespace {

// A file's bytes as the core reads a file.
class BytesFile : public InFile {
 public:
  explicit BytesFile(fixture::Bytes bytes) : bytes_(std::move(bytes)) {}
  uint32_t Read(void* buffer, uint32_t n) override {
    // A Seek may leave at_ past the end; capping it first keeps the subtraction from wrapping, so
    // such a read gives 0 bytes. With 10 bytes and at_ at 8, a request for 4 gives 2.
    const uint64_t left = bytes_.size() - std::min<uint64_t>(at_, bytes_.size());
    const uint32_t count = uint32_t(std::min<uint64_t>(n, left));
    if (count) std::memcpy(buffer, bytes_.data() + at_, count);
    at_ += count;
    return count;
  }
  void Seek(uint64_t position) override { at_ = position; }
  uint64_t Length() override { return bytes_.size(); }
  void Close() override {}

 private:
  fixture::Bytes bytes_;
  uint64_t at_ = 0;
};

}  // namespace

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

bool TableFitsFile(const fixture::Bytes& archive) {
  if (archive.size() < kArchiveHeadSize) return false;
  const uint32_t n = EntryCount(archive);
  const uint64_t h = TableSize(n);
  if (h > archive.size()) return false;
  for (uint32_t i = 0; i < n; ++i) {
    // Record offsets count from the end of the table, hence h. The sum starts from a 64-bit value,
    // so large fields do not wrap round to a small end that would seem to fit.
    const uint64_t end = h + RecordField(archive, i, fixture::kRecordOffset) +
                         RecordField(archive, i, fixture::kRecordSizeB);
    if (end > archive.size()) return false;
  }
  return true;
}

WayBack WayBackOf(const fixture::Bytes& archive, const fixture::Bytes* backup, Backup* read) {
  if (!backup) return WayBack::None;
  BytesFile archive_file(archive);
  BytesFile backup_file(*backup);
  return JudgeBackup(archive_file, backup_file, read);
}

WayBack WayBackOf(const fixture::GameFolder& folder, const std::string& path, Backup* read) {
  // Without a backup `read` is left as the caller had it.
  if (!folder.Exists(BackupPath(path))) return WayBack::None;
  const fixture::Bytes backup = folder.Read(BackupPath(path));
  return WayBackOf(folder.Read(path), &backup, read);
}

Recovery Assess(const fixture::Bytes& archive, const fixture::Bytes* backup_bytes, const fixture::Bytes& original,
                const fixture::Bytes* translated) {
  if (!backup_bytes) return archive == original ? Recovery::Original : Recovery::Broken;
  // An untouched archive is never broken, whatever lies beside it.
  const Recovery otherwise = archive == original ? Recovery::StaleBackup : Recovery::Broken;
  Backup backup;
  const WayBack way = WayBackOf(archive, backup_bytes, &backup);
  // A backup without its new half: the install that wrote it never got to
  // the archive, and Remove deletes it.
  if (way == WayBack::None || !backup.complete || !TableFitsFile(archive) ||
      archive.size() < backup.unpatched_length || backup.unpatched_header.size() > backup.unpatched_length)
    return otherwise;
  // Where the way back leads: the old header over the archive cut at its
  // old length.
  fixture::Bytes restored(archive.begin(), archive.begin() + backup.unpatched_length);
  // The length checks above keep both copies in bounds. With an old length of 100 and a header of
  // 20, bytes 0 to 19 come from the backup and 20 to 99 from the archive.
  std::copy(backup.unpatched_header.begin(), backup.unpatched_header.end(), restored.begin());
  if (restored != original) return otherwise;
  // The original can be reached, but the archive is not in the state the backup recorded for a
  // finished install.
  if (way != WayBack::AsRecorded) return Recovery::Unfinished;
  return !translated || archive == *translated ? Recovery::Patched : Recovery::Broken;
}

Recovery Assess(const fixture::GameFolder& folder, const std::string& path, const fixture::Bytes& original) {
  if (!folder.Exists(BackupPath(path))) return Assess(folder.Read(path), nullptr, original);
  const fixture::Bytes backup = folder.Read(BackupPath(path));
  return Assess(folder.Read(path), &backup, original);
}
