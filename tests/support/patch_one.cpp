/*
 * Carries one archive through the patch steps in order: read its table, parse and resolve the set,
 * open for update, judge, write the backup, then change.
 */
#include "patch_one.h"

#include "apply_patch_set.h"
#include "backup_file.h"
#include "closing_message.h"

bool ApplyPatchSet(Platform& platform, PackArchive& archive, const PatchSet& set,
                   const std::string& path) {
  Opened<UpdateFile> file = platform.OpenSharedUpdate(path);
  if (!file) {
    Tell(platform, {Finding::What::CannotOpenForWriting, path, file.failure()});
    return false;
  }
  ArchivePatch patch(platform, archive, set, path, std::move(file));
  const ArchiveLook look = patch.Judge();
  // An archive already as recorded counts as success, and neither WriteBackup nor Change runs.
  if (ArchivePatch::AsRecorded(look)) return true;
  if (!ArchivePatch::Translates(look)) {
    Tell(platform, patch.WhyNot(look));
    return false;
  }
  // Change runs only after WriteBackup has succeeded; a failure here ends the call before it.
  if (!patch.WriteBackup()) {
    Tell(platform, {Finding::What::BackupNotFound, BackupPath(path)});
    return false;
  }
  patch.Change();
  return true;
}

bool PatchOne(Platform& platform, const std::string& path, const fixture::Bytes& set_bytes) {
  PackArchive archive;
  PatchSet set;
  if (!archive.Open(platform, path, "archive")) return false;
  if (!set.Parse({set_bytes.data(), set_bytes.size()})) return false;
  set.Resolve(archive);
  return ApplyPatchSet(platform, archive, set, path);
}
