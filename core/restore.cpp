#include "restore.h"

#include <vector>

#include "backup_file.h"
#include "catalogue.h"
#include "texts.h"

namespace {

bool HeaderEquals(File& archive, const std::vector<uint8_t>& expected) {
  std::vector<uint8_t> current(expected.size());
  archive.Seek(0);
  if (archive.Read(current.data(), static_cast<uint32_t>(current.size())) != current.size())
    return false;
  return current == expected;
}

}  // namespace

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

  if (backup) {
    const uint64_t length = archive->Length();
    if (length == backup->patched_length && HeaderEquals(*archive, backup->patched_header)) {
      archive->Seek(0);
      archive->Write(backup->unpatched_header.data(), backup->header_size);
      archive->SetLength(backup->unpatched_length);
      archive->Close();
      platform.DeleteFile(backup_path);
      return true;
    }
    // A change cut short (a failed rollback, or an install killed while
    // appending) leaves the old header over a longer file; the old header
    // references nothing past the old end, so cutting it there restores it.
    if (length >= backup->unpatched_length && length <= backup->patched_length &&
        HeaderEquals(*archive, backup->unpatched_header)) {
      archive->SetLength(backup->unpatched_length);
      archive->Close();
      platform.DeleteFile(backup_path);
      return true;
    }
  }

  if (report) platform.Message(texts::kBackupMismatch);
  platform.DeleteFile(backup_path);
  archive->Close();
  return false;
}

bool RemoveTranslation(Platform& platform) {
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
