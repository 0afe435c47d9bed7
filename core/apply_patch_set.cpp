#include "apply_patch_set.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "backup_file.h"
#include "our_translation.h"
#include "restore.h"

namespace {

using SavedFields = ArchivePatch::SavedFields;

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

// Small replacements go out together, in one gather write of up to 1 MiB,
// large ones each in a write of its own, all straight from the embedded
// data: a translation of thousands of files costs a handful of writes, and
// no copy where the host can hand the system several buffers at once. The
// pages of the set that each write sent go back to the host.
void WriteAppended(OutFile& file, const PatchSet& set) {
  std::vector<ByteView> gathered;
  size_t gathered_size = 0;
  auto write_gathered = [&] {
    if (gathered.empty()) return;
    file.WriteGather(gathered);
    set.LetGo(gathered.front().data, gathered.back().data + gathered.back().size);
    gathered.clear();
    gathered_size = 0;
  };
  for (const PatchEntry& p : set.entries) {
    if (p.target == -1) continue;
    if (gathered_size + p.length > kPieceSize) write_gathered();
    if (p.length >= kPieceSize) {
      file.Write(p.data, p.length);
      set.LetGo(p.data, p.data + p.length);
      continue;
    }
    gathered.push_back({p.data, p.length});
    gathered_size += p.length;
  }
  write_gathered();
}

// Puts the archive back as it was opened, in the remove's order: the old
// header on the disk before the cut, so that no table points past the end
// of its file whatever a power cut keeps. False when that failed too,
// whatever failed it, and the backup is then the only way back.
bool RollBack(UpdateFile& file, const PackArchive& archive, bool header_touched) {
  try {
    if (header_touched) {
      file.Seek(0);
      file.Write(archive.header.data(), archive.header_size);
      file.Flush();
    }
    file.SetLength(archive.file_length);
    file.Flush();
    file.Close();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

ArchivePatch::ArchivePatch(Platform& platform, PackArchive& archive, const PatchSet& set,
                           std::string path, std::unique_ptr<UpdateFile> file)
    : platform_(platform), archive_(archive), set_(set), path_(std::move(path)), file_(std::move(file)) {}

ArchiveLook ArchivePatch::Judge() {
  using State = ArchiveLook::State;
  ArchiveLook look;
  look.state = State::NoBackup;
  // Judged again here, where it would be replaced: a look before that
  // failed must not cost the way back.
  const std::string backup_path = BackupPath(path_);
  if (platform_.FileExists(backup_path)) {
    const std::optional<WayBack> way = JudgeBackupFile(platform_, *file_, backup_path);
    if (!way) {
      look.state = State::BackupUnopened;
      return look;
    }
    look.way = *way;
    look.state = *way == WayBack::None ? State::LeadsNowhere : State::LeadsBack;
    // As this install would leave it, or left by a run the install could
    // not put back; the remove can.
    if (*way == WayBack::AsRecorded || *way == WayBack::Unfinished) return look;
  }
  if (HoldsOurTranslation(*file_, archive_, set_)) look.state = State::NoWayBack;
  return look;
}

bool ArchivePatch::Translates(const ArchiveLook& look) {
  using State = ArchiveLook::State;
  return look.state == State::NoBackup || look.state == State::LeadsNowhere ||
         (look.state == State::LeadsBack && look.way == WayBack::Original);
}

// The whole backup is on the disk before the archive is touched: the
// table is written once as it was opened and once patched, and the
// trailer proves both whole. A file error of the create is the host's word
// that it left no file of its own (it takes back one it could not make
// whole, its folder's flush failing); any other failure may come once the
// file is made (memory that ran out as the host wraps it), so what stands
// at the backup's path is deleted: none, or one this install was about
// to replace beside an archive not yet touched.
bool ArchivePatch::WriteBackup() {
  const std::string backup_path = BackupPath(path_);
  std::unique_ptr<OutFile> out;
  auto discard = [&] {
    Unpatch(archive_, saved_);
    saved_.clear();
    out.reset();
    platform_.DeleteFile(backup_path);
  };
  try {
    out = platform_.CreateForWriting(backup_path);
    // The remove, the status and the next install find a backup by its
    // name: one they would not see would leave the archive with no way back.
    if (!platform_.FileExists(backup_path)) {
      discard();
      return false;
    }
    BackupWriter writer(*out);
    writer.WriteHead(static_cast<uint32_t>(archive_.file_length), archive_.header);
    const uint32_t patched_length = Patch(archive_, set_, saved_);
    writer.WriteTail(patched_length, archive_.header);
    out->Flush();
    out->Close();
  } catch (const FileError&) {
    if (out) discard();
    throw;
  } catch (...) {
    discard();
    throw;
  }
  stage_ = Stage::BackupWritten;
  return true;
}

// The data reaches the disk before the header points at it, so no table
// ever references bytes that are not there.
void ArchivePatch::Change() {
  bool header_touched = false;
  try {
    file_->Seek(archive_.file_length);
    WriteAppended(*file_, set_);
    file_->Flush();
    header_touched = true;
    file_->Seek(0);
    file_->Write(archive_.header.data(), archive_.header_size);
    file_->Flush();
    file_->Close();
  } catch (...) {
    Unpatch(archive_, saved_);
    const bool rolled_back = RollBack(*file_, archive_, header_touched);
    file_.reset();
    stage_ = rolled_back ? Stage::Untouched : Stage::ChangeCutShort;
    if (rolled_back) platform_.DeleteFile(BackupPath(path_));
    throw;
  }
  stage_ = Stage::Changed;
  file_.reset();
  // From here on only the backup leads the archive back.
  archive_.ReleaseTable();
  std::vector<SavedFields>().swap(saved_);
}

// Whatever stops a step here leaves the archive as the backup can still
// lead it back: a failed putting back is told, never raised, since it runs
// while another failure goes up.
bool ArchivePatch::GoBack() {
  try {
    switch (stage_) {
      case Stage::Untouched: return true;
      case Stage::BackupWritten:
        file_.reset();
        platform_.DeleteFile(BackupPath(path_));
        stage_ = Stage::Untouched;
        return true;
      case Stage::Changed:
        if (PutArchiveBack(platform_, path_).state != ArchiveLook::State::LeadsBack) return false;
        stage_ = Stage::Untouched;
        return true;
      case Stage::ChangeCutShort: return false;
    }
  } catch (...) {
    // A backup of an untouched archive that stays leads it to itself.
    return stage_ == Stage::BackupWritten;
  }
  return false;
}

Finding ArchivePatch::WhyNot(const ArchiveLook& look) const {
  if (look.state == ArchiveLook::State::BackupUnopened) return {Finding::What::CannotOpenBackup, BackupPath(path_)};
  if (look.state == ArchiveLook::State::NoWayBack) return {Finding::What::TranslatedWithoutBackup, archive_.name};
  // Left by a run the install could not put back; the remove can.
  return {Finding::What::AlreadyInstalled, path_};
}
