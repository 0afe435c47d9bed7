#include "apply_patch_set.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "backup_file.h"
#include "restore.h"
#include "texts.h"

namespace {

constexpr uint32_t kGatherSize = 1u << 20;

// A record's four replaced fields as they were, to put the table back.
struct SavedFields {
  uint32_t record_pos;
  uint8_t bytes[16];
};

// Points the replaced records at the data appended after the old end and
// returns the archive's length once that data is there.
uint32_t Patch(PackArchive& archive, const PatchSet& set, std::vector<SavedFields>& saved) {
  uint32_t next = static_cast<uint32_t>(archive.file_length - archive.header_size);
  for (const PatchEntry& p : set.entries) {
    if (p.target == -1) continue;
    const uint32_t target = static_cast<uint32_t>(p.target);
    SavedFields s{static_cast<uint32_t>(RecordPos(target)), {}};
    std::memcpy(s.bytes, archive.header.data() + s.record_pos + kRecordSizeA, sizeof s.bytes);
    saved.push_back(s);
    archive.PointAt(target, p.length, next);
    next += p.length;
  }
  return static_cast<uint32_t>(archive.header_size + uint64_t(next));
}

// Backwards, so that a record replaced twice ends with its first fields.
void Unpatch(PackArchive& archive, const std::vector<SavedFields>& saved) {
  for (auto s = saved.rbegin(); s != saved.rend(); ++s)
    std::memcpy(archive.header.data() + s->record_pos + kRecordSizeA, s->bytes, sizeof s->bytes);
}

// Small replacements go out together, large ones straight from the
// embedded data, so a translation of thousands of files costs a handful of
// writes without copying the fonts.
void WriteAppended(File& file, const PatchSet& set) {
  std::vector<uint8_t> gathered;
  for (const PatchEntry& p : set.entries) {
    if (p.target == -1) continue;
    if (gathered.size() + p.length > kGatherSize && !gathered.empty()) {
      file.Write(gathered.data(), static_cast<uint32_t>(gathered.size()));
      gathered.clear();
    }
    if (p.length >= kGatherSize) {
      file.Write(p.data, p.length);
      continue;
    }
    if (gathered.capacity() == 0) gathered.reserve(kGatherSize);
    gathered.insert(gathered.end(), p.data, p.data + p.length);
  }
  if (!gathered.empty()) file.Write(gathered.data(), static_cast<uint32_t>(gathered.size()));
}

// Puts the archive back as it was opened. False when that failed too, and
// the backup is then the only way back.
bool RollBack(File& file, const PackArchive& archive, bool header_touched) {
  try {
    if (header_touched) {
      file.Seek(0);
      file.Write(archive.header.data(), archive.header_size);
    }
    file.SetLength(archive.file_length);
    file.Flush();
    return true;
  } catch (const FileError&) {
    return false;
  }
}

}  // namespace

void ShowCannotOpenForWriting(Platform& platform, const std::string& path) {
  const std::string shown = path.rfind(".\\", 0) == 0 ? path.substr(2) : path;
  platform.Message(texts::kCannotOpenForWritingPrefix.str() + shown +
                   texts::kCannotOpenForWritingSuffix.str());
}

bool ApplyPatchSet(Platform& platform, PackArchive& archive, const PatchSet& set,
                   const std::string& path) {
  const std::string backup_path = BackupPath(path);
  std::unique_ptr<File> file = platform.OpenSharedUpdate(path);
  if (!file) {
    ShowCannotOpenForWriting(platform, path);
    return false;
  }
  // Judged again here, where it would be replaced: a look before that
  // failed must not cost the way back.
  if (platform.FileExists(backup_path)) {
    const std::optional<WayBack> way = JudgeBackupFile(platform, *file, backup_path);
    if (!way) {
      ShowCannotOpenBackup(platform, backup_path);
      return false;
    }
    if (*way == WayBack::AsRecorded) return true;
    // Left by a run the install could not put back; the remove can.
    if (*way == WayBack::Unfinished) {
      platform.Message(texts::kAlreadyInstalled);
      return false;
    }
  }

  // The whole backup is on the disk before the archive is touched: the
  // table is written once as it was opened and once patched, and the
  // trailer proves both whole.
  std::vector<SavedFields> saved;
  std::unique_ptr<File> out = platform.CreateForWriting(backup_path);
  try {
    BackupWriter writer(*out);
    writer.WriteHead(static_cast<uint32_t>(archive.file_length), archive.header);
    const uint32_t patched_length = Patch(archive, set, saved);
    writer.WriteTail(patched_length, archive.header);
    out->Flush();
    out->Close();
  } catch (const FileError&) {
    Unpatch(archive, saved);
    out.reset();
    platform.DeleteFile(backup_path);
    throw;
  }

  // The data reaches the disk before the header points at it, so no table
  // ever references bytes that are not there.
  bool header_touched = false;
  try {
    file->Seek(archive.file_length);
    WriteAppended(*file, set);
    file->Flush();
    header_touched = true;
    file->Seek(0);
    file->Write(archive.header.data(), archive.header_size);
    file->Flush();
    file->Close();
  } catch (const FileError&) {
    Unpatch(archive, saved);
    if (RollBack(*file, archive, header_touched)) platform.DeleteFile(backup_path);
    throw;
  }
  return true;
}
