#include "game_status.h"

#include "backup_file.h"
#include "catalogue.h"
#include "our_translation.h"
#include "pack_archive.h"
#include "restore.h"

namespace {

// The short name the install's messages use: the file name without ".pac".
std::string ShortName(const std::string& path) {
  std::string name = path.substr(path.rfind('\\') + 1);
  return name.substr(0, name.rfind('.'));
}

// A backup judged as the remove judges it.
ArchiveStatus AgainstBackup(Platform& platform, InFile& archive, const std::string& backup_path) {
  const std::optional<WayBack> way = JudgeBackupFile(platform, archive, backup_path);
  if (!way) return ArchiveStatus::UnreadableBackup;
  switch (*way) {
    case WayBack::None: return ArchiveStatus::BadBackup;
    case WayBack::AsRecorded: return ArchiveStatus::Translated;
    case WayBack::Unfinished: return ArchiveStatus::Interrupted;
    case WayBack::Original: return ArchiveStatus::Original;
  }
  return ArchiveStatus::BadBackup;
}

const catalogue::InstallTarget* InstallTargetAt(const std::string& path) {
  for (const catalogue::InstallTarget* t : catalogue::kInstallTargets)
    if (path == t->path) return t;
  return nullptr;
}

ArchiveStatus StatusOf(Platform& platform, const catalogue::RemoveTarget& target) {
  const std::string path = target.path;
  const std::string backup_path = BackupPath(path);
  if (!platform.FileExists(path)) {
    // The remove skips a DLC archive that is not there, backup or not.
    const bool looked_for = !target.only_when_present && platform.FileExists(backup_path);
    return looked_for ? ArchiveStatus::MissingArchive : ArchiveStatus::Absent;
  }
  std::unique_ptr<InFile> archive = platform.OpenSharedRead(path);
  if (!archive) return ArchiveStatus::Unreadable;

  const catalogue::InstallTarget* ours = InstallTargetAt(path);
  if (platform.FileExists(backup_path)) {
    ArchiveStatus status = AgainstBackup(platform, *archive, backup_path);
    archive->Close();
    if (status == ArchiveStatus::BadBackup && ours && HoldsOurTranslation(platform, *ours))
      return ArchiveStatus::TranslatedWithoutBackup;
    // The remove writes where these stand: it must be able to, to keep
    // the promise. The look opens the archive and writes nothing.
    if (status == ArchiveStatus::Translated || status == ArchiveStatus::Interrupted) {
      if (!platform.OpenSharedUpdate(path)) return ArchiveStatus::Unwritable;
    }
    return status;
  }
  archive->Close();
  if (ours && HoldsOurTranslation(platform, *ours)) return ArchiveStatus::TranslatedWithoutBackup;

  PackArchive table;
  if (!table.Open(platform, path, ShortName(path)) || table.has_uncompressed)
    return ArchiveStatus::Modified;
  return ArchiveStatus::Original;
}

bool Optional(const std::string& path) {
  for (const catalogue::RemoveTarget& target : catalogue::kRemoveOrder)
    if (path == target.path) return target.only_when_present;
  return false;
}

}  // namespace

std::vector<ArchiveReport> GameStatus(Platform& platform) {
  std::vector<ArchiveReport> reports;
  for (const catalogue::RemoveTarget& target : catalogue::kRemoveOrder) {
    const bool installed_into = InstallTargetAt(target.path) != nullptr;
    reports.push_back({target.path, StatusOf(platform, target), installed_into});
  }
  return reports;
}

GameVerdict Verdict(const std::vector<ArchiveReport>& reports) {
  bool all_original = true, all_translated = true, way_back = true;
  for (const ArchiveReport& r : reports) {
    const ArchiveStatus status = r.status;
    if (status == ArchiveStatus::Absent && (Optional(r.path) || !r.installed_into)) continue;
    if (status == ArchiveStatus::Original && !r.installed_into) continue;
    all_original &= status == ArchiveStatus::Original;
    all_translated &= status == ArchiveStatus::Translated;
    way_back &= status == ArchiveStatus::Original || status == ArchiveStatus::Translated ||
                status == ArchiveStatus::Interrupted;
  }
  if (all_original) return GameVerdict::Original;
  if (all_translated) return GameVerdict::Translated;
  return way_back ? GameVerdict::Unfinished : GameVerdict::NotInOrder;
}
