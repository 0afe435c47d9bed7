#include "install.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "apply_patch_set.h"
#include "backup_file.h"
#include "catalogue.h"
#include "closing_message.h"
#include "game_in_use.h"
#include "our_translation.h"
#include "pack_archive.h"
#include "patch_set.h"
#include "restore.h"

namespace {

// Not there at all: the file, or the folder it stands in.
bool Missing(FileErrorKind why) { return why == FileErrorKind::FileNotFound || why == FileErrorKind::BadPath; }

// Tells why the install stops here; only rights the run lacks, or a file
// in use, leave the window something to offer.
InstallResult Stop(Platform& platform, const Finding& finding) {
  Tell(platform, finding);
  if (NotPermitted(finding.why)) return InstallResult::NotPermitted;
  return InUse(finding.why) ? InstallResult::InUse : InstallResult::Failed;
}

struct Job {
  explicit Job(const catalogue::InstallTarget* t) : target(t) {}

  const catalogue::InstallTarget* target;
  // The archive, opened for update once for the whole install: its table
  // is read, its backup judged and it is changed through this one file.
  // Null when it did not open, for the reason beside it.
  std::unique_ptr<UpdateFile> file;
  FileErrorKind why = FileErrorKind::Generic;
  PackArchive archive;
  PatchSet set;
};

// The short name of the first data archive with uncompressed entries that
// holds our translation; empty when none does.
std::string TranslatedByUs(Platform& platform, const std::vector<Job*>& data) {
  for (Job* job : data)
    if (job->archive.has_uncompressed && HoldsOurTranslation(platform, *job->target, *job->file))
      return job->target->short_name;
  return {};
}

// One that another program holds, or that this user may not write, stops
// the install here, before anything is written, and so does a folder that
// hides its backup. One that does not open for another reason (it is not
// there, something else stands in its place) is told later: beside a
// backup, before any archive goes back; else before any table is read, by
// its path when it is not there.
std::optional<InstallResult> OpenArchives(Platform& platform, const std::vector<Job*>& order) {
  for (Job* job : order) {
    // A folder that hides whether a backup is there would have a backup it
    // does not show taken for none, and written over.
    if (PresenceOf(platform, BackupPath(job->target->path)) == Presence::CannotTell)
      return Stop(platform, {Finding::What::FolderUnlisted, job->target->path});
    Opened<UpdateFile> opened = platform.OpenSharedUpdate(job->target->path);
    job->why = opened.failure();
    if (opened) job->file = std::move(opened);
    else if (InUseOrNotPermitted(job->why))
      return Stop(platform, {Finding::What::CannotOpenForWriting, job->target->path, job->why});
  }
  return std::nullopt;
}

// A backup that the remove would accept is the way back from what an
// earlier run left: unless every archive of the install stands translated
// as its backup recorded (which the marker then reports), each such archive
// goes back to its original through its backup before anything is
// installed, so that no new backup is ever taken of a changed archive and a
// half-done install is done whole. Every backup is judged before the first
// archive goes back. The result the install ends with when an archive
// cannot be written, the reason shown; nothing when it may go on.
std::optional<InstallResult> PutBackWhatEarlierRunsLeft(Platform& platform, const std::vector<Job*>& order) {
  std::vector<WayBack> ways;
  for (const Job* job : order) {
    const std::string backup_path = BackupPath(job->target->path);
    // A missing archive is reported when its table is read.
    if ((!job->file && Missing(job->why)) || !platform.FileExists(backup_path)) {
      ways.push_back(WayBack::None);
      continue;
    }
    if (!job->file) return Stop(platform, {Finding::What::CannotOpenForWriting, job->target->path, job->why});
    const std::optional<WayBack> way = JudgeBackupFile(platform, *job->file, backup_path);
    // Unread, it may still be the only way back: it is never replaced.
    if (!way) return Stop(platform, {Finding::What::CannotOpenBackup, backup_path});
    ways.push_back(*way);
  }
  const bool installed =
      std::all_of(ways.begin(), ways.end(), [](WayBack w) { return w == WayBack::AsRecorded; });
  const bool puts_back = !installed && std::any_of(ways.begin(), ways.end(), [](WayBack w) { return w != WayBack::None; });
  // An archive that holds our translation with no backup to lead it back
  // stops the install before any other goes back: the game half put back
  // would be broken, and the install could not go on over it anyway.
  for (size_t i = 0; puts_back && i < order.size(); ++i) {
    const Job& job = *order[i];
    if (ways[i] != WayBack::None || !job.file) continue;
    if (HoldsOurTranslation(platform, *job.target, *job.file))
      return Stop(platform, {Finding::What::TranslatedWithoutBackup, job.target->short_name});
  }
  for (size_t i = 0; i < order.size(); ++i) {
    if (ways[i] == WayBack::None || (installed && ways[i] == WayBack::AsRecorded)) continue;
    // The restore's own files: the install's stays open for the table.
    const ArchiveLook look = PutArchiveBack(platform, order[i]->target->path);
    if (look.state == ArchiveLook::State::LeadsBack || look.state == ArchiveLook::State::LeadsNowhere) continue;
    return Stop(platform, WhyNotPutBack(look, order[i]->target->path));
  }
  return std::nullopt;
}

// Unless the install has committed, whatever ends it (a file error, memory
// that ran out, anything else) takes back what it did before the failure
// goes on up: every archive changed goes back through its backup, and the
// backup of every one not yet changed is deleted. Where an archive stays
// changed, the player is told that Remove finishes it.
class PutBackUnlessCommitted {
 public:
  PutBackUnlessCommitted(Platform& platform, std::vector<ArchivePatch>& patches)
      : platform_(platform), patches_(patches) {}
  PutBackUnlessCommitted(const PutBackUnlessCommitted&) = delete;
  PutBackUnlessCommitted& operator=(const PutBackUnlessCommitted&) = delete;
  ~PutBackUnlessCommitted() {
    if (committed_) return;
    // Each archive is tried, whichever failed before it.
    bool whole = true;
    for (ArchivePatch& patch : patches_)
      if (!patch.GoBack()) whole = false;
    if (whole) return;
    try {
      Tell(platform_, {Finding::What::LeftForRemove});
    } catch (...) {
      // Not even the message could be made: the failure going up is shown.
    }
  }
  void Commit() { committed_ = true; }

 private:
  Platform& platform_;
  std::vector<ArchivePatch>& patches_;
  bool committed_ = false;
};

// The game changes as a whole: every archive is judged, then every backup
// is written, and only then does the first archive change. When a later
// archive fails, the earlier ones go back through their backups before the
// failure is reported; only if that fails too is the game left changed,
// and the player told that Remove will finish it.
InstallResult PatchTogether(Platform& platform, const std::vector<Job*>& order) {
  std::vector<ArchivePatch> patches;
  patches.reserve(order.size());
  for (Job* job : order)
    patches.emplace_back(platform, job->archive, job->set, job->target->path, std::move(job->file));
  PutBackUnlessCommitted guard(platform, patches);
  std::vector<ArchivePatch*> changing;
  for (ArchivePatch& patch : patches) {
    const ArchiveLook look = patch.Judge();
    if (ArchivePatch::Translates(look)) changing.push_back(&patch);
    else if (!ArchivePatch::AsRecorded(look)) return Stop(platform, patch.WhyNot(look));
  }

  for (ArchivePatch* patch : changing) {
    try {
      if (!patch->WriteBackup()) return Stop(platform, {Finding::What::BackupNotFound, BackupPath(patch->path())});
    } catch (const FileError& error) {
      // A backup that may not be made is told as an archive that may not be
      // opened; a full disk and the like in the host's own words.
      if (!InUseOrNotPermitted(error.kind())) throw;
      return Stop(platform, {Finding::What::CannotOpenForWriting, BackupPath(patch->path()), error.kind()});
    }
  }

  for (ArchivePatch* patch : changing) patch->Change();
  guard.Commit();
  return InstallResult::Installed;
}

}  // namespace

InstallResult InstallTranslation(Platform& platform, const HeldFolderLock&) {
  if (TellGameInUse(platform)) return InstallResult::InUse;
  // A DLC that its folder hides would be left out of the translation.
  const Presence dlc = PresenceOf(platform, std::string(catalogue::kDlc6.path));
  if (dlc == Presence::CannotTell) return Stop(platform, {Finding::What::FolderUnlisted, catalogue::kDlc6.path});
  const bool dlc_present = dlc == Presence::There;

  // The tables are read DLC first; the sets are applied game, system, DLC.
  std::vector<Job> jobs;
  if (dlc_present) jobs.emplace_back(&catalogue::kDlc6);
  jobs.emplace_back(&catalogue::kGameData);
  jobs.emplace_back(&catalogue::kSystemData);
  Job& game = jobs[dlc_present ? 1 : 0];
  Job& system = jobs[dlc_present ? 2 : 1];
  std::vector<Job*> order{&game, &system};
  if (dlc_present) order.push_back(&jobs[0]);

  if (const auto refused = OpenArchives(platform, order)) return *refused;
  if (const auto refused = PutBackWhatEarlierRunsLeft(platform, order)) return *refused;

  for (Job& job : jobs) {
    // One that is not there is named by its path, with the way to get it back.
    if (!job.file && Missing(job.why)) {
      Tell(platform, {Finding::What::ArchiveMissing, job.target->path});
      return InstallResult::Failed;
    }
    if (!job.archive.Open(platform, job.file.get(), job.target->path, job.target->short_name))
      return InstallResult::Failed;
  }

  if (game.archive.has_uncompressed || system.archive.has_uncompressed) {
    if (platform.FileExists(std::string(catalogue::kAnyDataBackup))) {
      Tell(platform, {Finding::What::AlreadyInstalled});
      return InstallResult::AlreadyInstalled;
    }
    TellUncompressedData(platform, game.archive.has_uncompressed, system.archive.has_uncompressed,
                         TranslatedByUs(platform, {&game, &system}));
    return InstallResult::Failed;
  }

  for (Job* job : order) {
    switch (job->set.Load(platform, job->target->set_number, job->archive)) {
      case SetLoad::Loaded: continue;
      case SetLoad::Missing: Tell(platform, {Finding::What::SetMissing, job->target->path}); break;
      case SetLoad::Damaged: Tell(platform, {Finding::What::SetDamaged, job->target->path}); break;
    }
    return InstallResult::Failed;
  }

  // The offsets in the table are 32-bit: an archive that would outgrow
  // them is refused before any archive is written.
  for (Job* job : order) {
    if (job->archive.file_length + job->set.AppendedLength() > kMostArchiveLength) {
      Tell(platform, {Finding::What::TooLarge, job->archive.name});
      return InstallResult::Failed;
    }
  }

  return PatchTogether(platform, order);
}
