#include "apply_patch_set.h"

#include "backup_file.h"
#include "le.h"

namespace {

// True when a backup beside the archive already records exactly its
// current state: the archive is patched and its way back must be kept.
bool AlreadyPatched(Platform& platform, const PackArchive& archive, const std::string& backup_path) {
  if (!platform.FileExists(backup_path)) return false;
  std::unique_ptr<File> file = platform.OpenSharedRead(backup_path);
  if (!file) return false;
  std::optional<Backup> backup = ReadBackup(*file);
  file->Close();
  return backup && backup->patched_length == archive.file_length &&
         backup->patched_header == archive.header;
}

// Puts the archive back as it was opened. False when that failed too, and
// the backup is then the only way back.
bool RollBack(File& file, const PackArchive& archive, const Backup& backup, bool header_touched) {
  try {
    if (header_touched) {
      file.Seek(0);
      file.Write(backup.unpatched_header.data(), backup.header_size);
    }
    file.SetLength(archive.file_length);
    file.Flush();
    return true;
  } catch (const FileError&) {
    return false;
  }
}

}  // namespace

bool ApplyPatchSet(Platform& platform, PackArchive& archive, const PatchSet& set,
                   const std::string& path) {
  const std::string backup_path = BackupPath(path);
  if (AlreadyPatched(platform, archive, backup_path)) return true;

  // Every field of the backup is known before the archive is touched.
  Backup backup;
  backup.unpatched_length = static_cast<uint32_t>(archive.file_length);
  backup.header_size = archive.header_size;
  backup.unpatched_header = archive.header;
  uint32_t next = static_cast<uint32_t>(archive.file_length - archive.header_size);
  for (const PatchEntry& p : set.entries) {
    if (p.target == -1) continue;
    archive.PointAt(static_cast<uint32_t>(p.target), p.length, next);
    next += p.length;
  }
  backup.patched_length = static_cast<uint32_t>(archive.header_size + uint64_t(next));
  backup.patched_header = archive.header;

  std::unique_ptr<File> file = platform.OpenSharedUpdate(path);
  if (!file) return false;

  std::unique_ptr<File> out = platform.CreateForWriting(backup_path);
  try {
    WriteBackup(*out, backup);
    out->Flush();
    out->Close();
  } catch (const FileError&) {
    out.reset();
    platform.DeleteFile(backup_path);
    throw;
  }

  // The data reaches the disk before the header points at it, so no table
  // ever references bytes that are not there.
  bool header_touched = false;
  try {
    file->Seek(archive.file_length);
    for (const PatchEntry& p : set.entries)
      if (p.target != -1) file->Write(p.data, p.length);
    file->Flush();
    header_touched = true;
    file->Seek(0);
    file->Write(archive.header.data(), archive.header_size);
    file->Flush();
    file->Close();
  } catch (const FileError&) {
    if (RollBack(*file, archive, backup, header_touched)) platform.DeleteFile(backup_path);
    throw;
  }
  return true;
}
