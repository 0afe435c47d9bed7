#include "install.h"

#include <algorithm>
#include <vector>

#include "apply_patch_set.h"
#include "backup_file.h"
#include "catalogue.h"
#include "game_folder_lock.h"
#include "pack_archive.h"
#include "patch_set.h"
#include "restore.h"
#include "texts.h"

namespace {

struct Job {
  const catalogue::InstallTarget* target;
  PackArchive archive;
  PatchSet set;
};

// A backup that the remove would accept is the way back from what an
// earlier run left: unless every archive of the install stands translated
// as its backup recorded (which the marker then reports), each such archive
// goes back to its original through its backup before anything is
// installed, so that no new backup is ever taken of a changed archive and a
// half-done install is done whole. False, with the reason shown, when an
// archive cannot be written.
bool PutBackWhatEarlierRunsLeft(Platform& platform, bool dlc_present) {
  std::vector<const catalogue::InstallTarget*> targets{&catalogue::kGameData, &catalogue::kSystemData};
  if (dlc_present) targets.push_back(&catalogue::kDlc6);
  std::vector<WayBack> ways;
  for (const catalogue::InstallTarget* t : targets) {
    // A missing archive is reported when its table is opened.
    if (!platform.FileExists(t->path) || !platform.FileExists(BackupPath(t->path))) {
      ways.push_back(WayBack::None);
      continue;
    }
    std::unique_ptr<File> archive = platform.OpenSharedUpdate(t->path);
    if (!archive) {
      ShowCannotOpenForWriting(platform, t->path);
      return false;
    }
    const std::optional<WayBack> way = JudgeBackupFile(platform, *archive, BackupPath(t->path));
    archive->Close();
    if (!way) {
      ShowCannotOpenBackup(platform, BackupPath(t->path));
      return false;
    }
    ways.push_back(*way);
  }
  const bool installed =
      std::all_of(ways.begin(), ways.end(), [](WayBack w) { return w == WayBack::AsRecorded; });
  for (size_t i = 0; i < targets.size(); ++i) {
    if (ways[i] == WayBack::None || (installed && ways[i] == WayBack::AsRecorded)) continue;
    switch (PutArchiveBack(platform, targets[i]->path)) {
      case PutBack::Done:
      case PutBack::NoWayBack: break;
      case PutBack::CannotOpenBackup: ShowCannotOpenBackup(platform, BackupPath(targets[i]->path)); return false;
      case PutBack::CannotOpenArchive: ShowCannotOpenForWriting(platform, targets[i]->path); return false;
    }
  }
  return true;
}

}  // namespace

InstallResult InstallTranslation(Platform& platform) {
  const GameFolderLock lock(platform);
  if (!lock.taken()) return InstallResult::Failed;
  const bool dlc_present = platform.FileExists(std::string(catalogue::kDlc6.path));
  if (!PutBackWhatEarlierRunsLeft(platform, dlc_present)) return InstallResult::Failed;

  std::vector<Job> jobs;
  if (dlc_present) jobs.push_back({&catalogue::kDlc6, {}, {}});
  jobs.push_back({&catalogue::kGameData, {}, {}});
  jobs.push_back({&catalogue::kSystemData, {}, {}});
  for (Job& job : jobs)
    if (!job.archive.Open(platform, job.target->path, job.target->short_name))
      return InstallResult::Failed;

  Job& game = jobs[dlc_present ? 1 : 0];
  Job& system = jobs[dlc_present ? 2 : 1];
  if (game.archive.has_uncompressed || system.archive.has_uncompressed) {
    if (platform.FileExists(std::string(catalogue::kAnyDataBackup))) {
      platform.Message(texts::kAlreadyInstalled);
      return InstallResult::AlreadyInstalled;
    }
    platform.Message(texts::kUncompressedData);
    std::string markers = "game0 = ";
    markers += game.archive.has_uncompressed ? "1" : "0";
    markers += "\r\nsystem0 = ";
    markers += system.archive.has_uncompressed ? "1" : "0";
    markers += "\r\n";
    platform.Message(markers);
    return InstallResult::Failed;
  }

  // Sets are applied game, system, DLC; the tables were opened DLC first.
  std::vector<Job*> order{&game, &system};
  if (dlc_present) order.push_back(&jobs[0]);

  for (Job* job : order)
    if (!job->set.Load(platform, job->target->set_number, job->archive))
      return InstallResult::Failed;

  // The offsets in the table are 32-bit: an archive that would outgrow
  // them is refused before any archive is written.
  for (Job* job : order) {
    if (job->archive.file_length + job->set.AppendedLength() > 0xFFFFFFFFu) {
      platform.Message(texts::kTooLargePrefix.str() + job->archive.name +
                       texts::kTooLargeSuffix.str());
      return InstallResult::Failed;
    }
  }

  for (Job* job : order)
    if (!ApplyPatchSet(platform, job->archive, job->set, job->target->path))
      return InstallResult::Failed;
  return InstallResult::Installed;
}
