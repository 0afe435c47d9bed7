#include "restore.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "backup_file.h"
#include "catalogue.h"
#include "game_folder_lock.h"
#include "texts.h"

namespace {

constexpr uint32_t kPiece = 1u << 20;

struct Opened {
  std::unique_ptr<File> archive;
  std::optional<Backup> backup;
};

}  // namespace

WayBack JudgeBackup(File& archive, const Backup& b) {
  const uint64_t length = archive.Length();
  const bool at_old_length = length == b.unpatched_length;
  const bool cut_short = b.complete && length >= b.unpatched_length && length <= b.patched_length;
  if (!at_old_length && !cut_short) return WayBack::None;

  bool is_old = true, is_new = b.complete, mixed = b.complete;
  std::vector<uint8_t> piece(std::min(b.header_size, kPiece));
  archive.Seek(0);
  for (uint32_t done = 0; done < b.header_size;) {
    const uint32_t n = std::min(kPiece, b.header_size - done);
    if (archive.Read(piece.data(), n) != n) return WayBack::None;
    const uint8_t* old_bytes = b.unpatched_header.data() + done;
    const uint8_t* new_bytes = b.complete ? b.patched_header.data() + done : nullptr;
    is_old = is_old && std::memcmp(piece.data(), old_bytes, n) == 0;
    is_new = is_new && std::memcmp(piece.data(), new_bytes, n) == 0;
    for (uint32_t i = 0; mixed && !is_old && !is_new && i < n; ++i)
      mixed = piece[i] == old_bytes[i] || piece[i] == new_bytes[i];
    if (!is_old && !is_new && !mixed) return WayBack::None;
    done += n;
  }
  if (is_new && length == b.patched_length) return WayBack::AsRecorded;
  if (is_old && at_old_length) return WayBack::Original;
  return cut_short ? WayBack::Unfinished : WayBack::None;
}

namespace {

std::optional<Backup> ReadBackupFile(std::unique_ptr<File> file) {
  std::optional<Backup> backup = ReadBackup(*file);
  file->Close();
  return backup;
}

}  // namespace

std::optional<WayBack> JudgeBackupFile(Platform& platform, File& archive, const std::string& backup_path) {
  std::unique_ptr<File> backup_file = platform.OpenSharedRead(backup_path);
  if (!backup_file) return std::nullopt;
  const std::optional<Backup> backup = ReadBackupFile(std::move(backup_file));
  return backup ? JudgeBackup(archive, *backup) : WayBack::None;
}

void ShowCannotOpenBackup(Platform& platform, const std::string& backup_path) {
  const std::string shown = backup_path.rfind(".\\", 0) == 0 ? backup_path.substr(2) : backup_path;
  platform.Message(texts::kCannotOpenBackupPrefix.str() + shown + texts::kCannotOpenBackupSuffix.str());
}

PutBack PutArchiveBack(Platform& platform, const std::string& path) {
  const std::string backup_path = BackupPath(path);
  std::unique_ptr<File> backup_file = platform.OpenSharedRead(backup_path);
  if (!backup_file) return PutBack::CannotOpenBackup;
  std::unique_ptr<File> archive = platform.OpenSharedUpdate(path);
  if (!archive) return PutBack::CannotOpenArchive;
  std::optional<Backup> backup = ReadBackupFile(std::move(backup_file));
  const WayBack way = backup ? JudgeBackup(*archive, *backup) : WayBack::None;
  if (way == WayBack::None) {
    archive->Close();
    return PutBack::NoWayBack;
  }
  // The old header is on the disk before the cut, so that whatever a power
  // cut keeps, no table points past the end of its file.
  if (way != WayBack::Original) {
    archive->Seek(0);
    archive->Write(backup->unpatched_header.data(), backup->header_size);
    archive->Flush();
    archive->SetLength(backup->unpatched_length);
  }
  // Also when nothing was written: what was judged original may be a
  // killed run's writes that are not on the disk yet.
  archive->Flush();
  archive->Close();
  platform.DeleteFile(backup_path);
  return PutBack::Done;
}

bool RestoreArchive(Platform& platform, const std::string& path, bool report) {
  switch (PutArchiveBack(platform, path)) {
    case PutBack::Done: return true;
    case PutBack::CannotOpenBackup:
      if (report) ShowCannotOpenBackup(platform, BackupPath(path));
      return false;
    case PutBack::CannotOpenArchive:
      if (report) platform.Message(texts::kCannotOpenGameFile);
      return false;
    case PutBack::NoWayBack: break;
  }
  if (report) platform.Message(texts::kBackupMismatch);
  platform.DeleteFile(BackupPath(path));
  return false;
}

bool RemoveTranslation(Platform& platform) {
  const GameFolderLock lock(platform);
  if (!lock.taken()) return false;
  std::vector<std::string> chosen;
  for (const catalogue::RemoveTarget& target : catalogue::kRemoveOrder) {
    const std::string path = target.path;
    if (target.only_when_present && !platform.FileExists(path)) continue;
    if (platform.FileExists(BackupPath(path))) chosen.push_back(path);
  }

  bool report = true;
  for (const std::string& path : chosen)
    if (!RestoreArchive(platform, path, report)) report = false;
  return report;
}
