#include "restore.h"

#include <vector>

#include "backup_file.h"
#include "catalogue.h"
#include "game_folder_lock.h"
#include "texts.h"

namespace {

enum class Header { Differs, Patched, Mixed };

// Compares the archive's first header_size bytes with both headers of the
// backup. Mixed: every byte is as one of the two has it, the old header
// included, which is also what a header write cut short leaves.
Header CompareHeader(File& archive, const Backup& backup) {
  std::vector<uint8_t> current(backup.header_size);
  archive.Seek(0);
  if (archive.Read(current.data(), backup.header_size) != backup.header_size) return Header::Differs;
  if (current == backup.patched_header) return Header::Patched;
  for (uint32_t i = 0; i < backup.header_size; ++i)
    if (current[i] != backup.unpatched_header[i] && current[i] != backup.patched_header[i])
      return Header::Differs;
  return Header::Mixed;
}

}  // namespace

// The old header lies inside the old length and references nothing past
// it, so writing it and cutting there finishes any of these changes.
bool Restorable(File& archive, const Backup& backup) {
  const uint64_t length = archive.Length();
  const bool as_recorded = length == backup.patched_length;
  const bool cut_short = backup.header_size <= backup.unpatched_length &&
                         length >= backup.unpatched_length && length <= backup.patched_length;
  if (!as_recorded && !cut_short) return false;
  const Header header = CompareHeader(archive, backup);
  return (header == Header::Patched && as_recorded) || (header != Header::Differs && cut_short);
}

bool RestoreArchive(Platform& platform, const std::string& path, bool report) {
  const std::string backup_path = BackupPath(path);
  std::unique_ptr<File> backup_file = platform.OpenSharedRead(backup_path);
  if (!backup_file) {
    if (report) platform.Message(texts::kCannotOpenBackup);
    return false;
  }
  std::unique_ptr<File> archive = platform.OpenSharedUpdate(path);
  if (!archive) {
    if (report) platform.Message(texts::kCannotOpenGameFile);
    return false;
  }
  std::optional<Backup> backup = ReadBackup(*backup_file);
  backup_file->Close();

  if (backup && Restorable(*archive, *backup)) {
    archive->Seek(0);
    archive->Write(backup->unpatched_header.data(), backup->header_size);
    archive->SetLength(backup->unpatched_length);
    archive->Close();
    platform.DeleteFile(backup_path);
    return true;
  }

  if (report) platform.Message(texts::kBackupMismatch);
  platform.DeleteFile(backup_path);
  archive->Close();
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
