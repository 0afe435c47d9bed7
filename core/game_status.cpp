/*
 * Turns what a remove would find into a report for each archive and one verdict on the game.
 * GameStatus walks the remove list in order; StatusOf translates the look that LookAt returns and,
 * where there is no backup, reads the archive's table as well. Verdict works on the finished
 * reports alone and opens no file, leaning on Needed to tell which absences count.
 */
#include "game_status.h"

#include "backup_file.h"
#include "catalogue.h"
#include "closing_message.h"
#include "our_translation.h"
#include "pack_archive.h"
#include "restore.h"

namespace {

const catalogue::InstallTarget* InstallTargetAt(const std::string& path) {
  for (const catalogue::InstallTarget* t : catalogue::kInstallTargets)
    if (path == t->path) return t;
  return nullptr;
}

// The remove's own look, told in the status's words; only an archive
// without a backup is looked at further, for what the install would find.
ArchiveStatus StatusOf(Platform& platform, const catalogue::RemoveTarget& target, FileErrorKind& why) {
  using State = ArchiveLook::State;
  const ArchiveLook look = LookAt(platform, target);
  why = look.why;
  switch (look.state) {
    case State::Absent: return ArchiveStatus::Absent;
    case State::NoBackup: break;
    case State::LeadsBack:
      if (look.way == WayBack::AsRecorded) return ArchiveStatus::Translated;
      return look.way == WayBack::Unfinished ? ArchiveStatus::Interrupted : ArchiveStatus::Original;
    case State::Held:
      // A held look can concern either file, so the backup is asked about first. After that, a
      // known way back means the archive was judged and only writing to it is barred.
      if (look.backup_held) return ArchiveStatus::UnreadableBackup;
      return look.way == WayBack::None ? ArchiveStatus::Unreadable : ArchiveStatus::Unwritable;
    case State::BackupUnopened: return ArchiveStatus::UnreadableBackup;
    case State::LeadsNowhere: return ArchiveStatus::BadBackup;
    case State::Missing: return ArchiveStatus::MissingArchive;
    case State::NoWayBack: return ArchiveStatus::TranslatedWithoutBackup;
  }
  // Only NoBackup gets here. The archive is opened once just for the reason of a failure, which
  // PackArchive::Open would tell to the player instead of returning.
  const std::string path = target.path;
  if (Opened<InFile> readable = platform.OpenSharedRead(path); !readable) {
    why = readable.failure();
    return ArchiveStatus::Unreadable;
  }
  PackArchive table;
  if (!table.Open(platform, path, ShortName(path)) || table.has_uncompressed)
    return ArchiveStatus::Modified;
  return ArchiveStatus::Original;
}

bool Optional(const std::string& path) {
  for (const catalogue::RemoveTarget& target : catalogue::kRemoveOrder)
    if (path == target.path) return target.only_when_present;
  // A path outside the list counts as not optional.
  return false;
}

}  // namespace

bool Needed(const ArchiveReport& report) { return report.installed_into && !Optional(report.path); }

std::vector<ArchiveReport> GameStatus(Platform& platform) {
  std::vector<ArchiveReport> reports;
  for (const catalogue::RemoveTarget& target : catalogue::kRemoveOrder) {
    const bool installed_into = InstallTargetAt(target.path) != nullptr;
    FileErrorKind why = FileErrorKind::Generic;
    const ArchiveStatus status = StatusOf(platform, target, why);
    reports.push_back({target.path, status, installed_into, why});
  }
  return reports;
}

GameVerdict Verdict(const std::vector<ArchiveReport>& reports) {
  bool all_original = true, all_translated = true, way_back = true;
  for (const ArchiveReport& r : reports) {
    const ArchiveStatus status = r.status == ArchiveStatus::BadBackup ? ArchiveStatus::Original : r.status;
    if (status == ArchiveStatus::Absent && !Needed(r)) continue;
    // Without this skip, an untouched archive that the install never changes would clear
    // all_translated and a complete install would read as Unfinished.
    if (status == ArchiveStatus::Original && !r.installed_into) continue;
    all_original &= status == ArchiveStatus::Original;
    all_translated &= status == ArchiveStatus::Translated;
    way_back &= status == ArchiveStatus::Original || status == ArchiveStatus::Translated ||
                status == ArchiveStatus::Interrupted;
  }
  // The order matters: with no reports, or all of them skipped, the three flags stay true and the
  // answer is Original. One archive Translated and another Original clear the first two flags but
  // leave way_back, giving Unfinished; a Modified one clears way_back too, giving NotInOrder.
  if (all_original) return GameVerdict::Original;
  if (all_translated) return GameVerdict::Translated;
  return way_back ? GameVerdict::Unfinished : GameVerdict::NotInOrder;
}
