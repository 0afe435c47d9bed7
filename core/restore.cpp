#include "restore.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "backup_file.h"
#include "catalogue.h"
#include "closing_message.h"
#include "game_in_use.h"
#include "our_translation.h"
#include "report_failures.h"

namespace {

// The archive's header read beside the backup's new one, piece by piece:
// whether it is the old header, the new one, or (a header write cut short)
// every byte the one or the other. Records that match either whole are
// taken in one comparison each.
class HeaderAgainstBackup : public NewHeaderPieces {
 public:
  HeaderAgainstBackup(InFile& archive, uint64_t length) : archive_(archive), length_(length) {}

  // The length first: a header is read only when the length could belong
  // to the patched archive or to a change cut short.
  bool Begin(uint32_t unpatched_length, uint32_t patched_length) override {
    if (length_ != unpatched_length && (length_ < unpatched_length || length_ > patched_length)) {
      is_old = is_new = mixed = false;
      return false;
    }
    archive_.Seek(0);
    return true;
  }

  void Piece(const uint8_t* old_bytes, const uint8_t* new_bytes, uint32_t n) override {
    if (!Open()) return;
    piece_.resize(std::max<size_t>(piece_.size(), n));
    if (archive_.Read(piece_.data(), n) != n) {
      is_old = is_new = mixed = false;
      return;
    }
    is_old = is_old && std::memcmp(piece_.data(), old_bytes, n) == 0;
    is_new = is_new && std::memcmp(piece_.data(), new_bytes, n) == 0;
    for (uint32_t at = 0; mixed && !is_old && !is_new && at < n; at += kEntryRecordSize)
      mixed = EachByteOldOrNew(piece_.data() + at, old_bytes + at, new_bytes + at,
                               std::min(kEntryRecordSize, n - at));
  }

  // Whether some verdict but None is still possible.
  bool Open() const { return is_old || is_new || mixed; }

  bool is_old = true, is_new = true, mixed = true;

 private:
  static bool EachByteOldOrNew(const uint8_t* bytes, const uint8_t* old_bytes, const uint8_t* new_bytes,
                               uint32_t n) {
    if (std::memcmp(bytes, old_bytes, n) == 0 || std::memcmp(bytes, new_bytes, n) == 0) return true;
    for (uint32_t i = 0; i < n; ++i)
      if (bytes[i] != old_bytes[i] && bytes[i] != new_bytes[i]) return false;
    return true;
  }

  InFile& archive_;
  const uint64_t length_;
  std::vector<uint8_t> piece_;
};

// The archive's header against the old one alone, for a backup whose new
// half does not count.
bool IsOldHeader(InFile& archive, const Backup& b) {
  std::vector<uint8_t> piece(std::min(b.header_size, kPieceSize));
  archive.Seek(0);
  for (uint32_t done = 0; done < b.header_size;) {
    const uint32_t n = std::min(kPieceSize, b.header_size - done);
    if (archive.Read(piece.data(), n) != n) return false;
    if (std::memcmp(piece.data(), b.unpatched_header.data() + done, n) != 0) return false;
    done += n;
  }
  return true;
}

}  // namespace

WayBack JudgeBackup(InFile& archive, InFile& backup_file, Backup* read) {
  const uint64_t length = archive.Length();
  HeaderAgainstBackup header(archive, length);
  std::optional<Backup> b = ReadBackup(backup_file, &header);
  if (!b) return WayBack::None;
  const bool at_old_length = length == b->unpatched_length;
  const bool cut_short = b->complete && length >= b->unpatched_length && length <= b->patched_length;
  if (!at_old_length && !cut_short) return WayBack::None;
  WayBack way = WayBack::None;
  if (!b->complete) {
    if (IsOldHeader(archive, *b)) way = WayBack::Original;
  } else if (header.is_new && length == b->patched_length) {
    way = WayBack::AsRecorded;
  } else if (header.is_old && at_old_length) {
    way = WayBack::Original;
  } else if (cut_short && header.Open()) {
    way = WayBack::Unfinished;
  }
  if (read) *read = std::move(*b);
  return way;
}

std::optional<WayBack> JudgeBackupFile(FileSystem& files, InFile& archive, const std::string& backup_path) {
  std::unique_ptr<InFile> backup_file = files.OpenSharedRead(backup_path);
  if (!backup_file) return std::nullopt;
  const WayBack way = JudgeBackup(archive, *backup_file);
  backup_file->Close();
  return way;
}

namespace {

// What a retry may mend at a backup that does not open for reading: a file
// in use or not permitted, too many open files, or a reason the host did
// not give. Anything else there (a folder, a pipe) is no backup at all.
bool WorthARetry(FileErrorKind kind) {
  return InUseOrNotPermitted(kind) || kind == FileErrorKind::TooManyOpenFiles || kind == FileErrorKind::Generic;
}

// The first half of putting an archive back: the old header, on the disk
// before the cut, so that whatever a power cut keeps, no table points past
// the end of its file. From here on the archive reads as its original,
// whatever its end still holds.
void WriteOldHeader(UpdateFile& archive, WayBack way, const Backup& backup) {
  if (way == WayBack::Original) return;
  archive.Seek(0);
  archive.Write(backup.unpatched_header.data(), backup.header_size);
  archive.Flush();
}

// The second half: the cut to the old length, on the disk, and the backup
// deleted last.
void CutToOldLength(FileSystem& files, const std::string& path, UpdateFile& archive, WayBack way,
                    const Backup& backup) {
  if (way != WayBack::Original) archive.SetLength(backup.unpatched_length);
  // Also when nothing was written: what was judged original may be a
  // killed run's writes that are not on the disk yet.
  archive.Flush();
  archive.Close();
  files.DeleteFile(BackupPath(path));
}

void PutBackJudged(FileSystem& files, const std::string& path, UpdateFile& archive, WayBack way,
                   const Backup& backup) {
  WriteOldHeader(archive, way, backup);
  CutToOldLength(files, path, archive, way, backup);
}

const catalogue::InstallTarget* InstallTargetAt(const std::string& path) {
  for (const catalogue::InstallTarget* t : catalogue::kInstallTargets)
    if (path == t->path) return t;
  return nullptr;
}

// A backup that did not open, for why: not there, held (a retry may read
// it), or something else in its place, which leads nothing back.
void BackupDidNotOpen(ArchiveLook& look, FileErrorKind why, bool archive_there) {
  using State = ArchiveLook::State;
  look.why = why;
  look.backup_held = WorthARetry(why);
  if (why == FileErrorKind::FileNotFound) look.state = archive_there ? State::NoBackup : State::Absent;
  else if (look.backup_held) look.state = State::Held;
  else look.state = archive_there ? State::BackupUnopened : State::Missing;
}

// The backup judged against its archive, both open: the look leads back,
// the archive kept open in it for the putting back, or nowhere.
void JudgeOpened(ArchiveLook& look, Opened<UpdateFile> archive, InFile& backup) {
  look.way = JudgeBackup(*archive, backup, &look.backup);
  backup.Close();
  if (look.way == WayBack::None) {
    archive->Close();
    look.state = ArchiveLook::State::LeadsNowhere;
    return;
  }
  look.state = ArchiveLook::State::LeadsBack;
  look.archive = std::move(archive);
}

}  // namespace

ArchiveLook PutArchiveBack(FileSystem& files, const std::string& path) {
  using State = ArchiveLook::State;
  ArchiveLook look;
  Opened<InFile> backup = files.OpenSharedRead(BackupPath(path));
  if (!backup) {
    BackupDidNotOpen(look, backup.failure(), true);
    return look;
  }
  Opened<UpdateFile> archive = files.OpenSharedUpdate(path);
  if (!archive) {
    look.why = archive.failure();
    look.state = look.why == FileErrorKind::FileNotFound ? State::Missing : State::Held;
    return look;
  }
  JudgeOpened(look, std::move(archive), *backup);
  if (look.state == State::LeadsBack) {
    PutBackJudged(files, path, *look.archive, look.way, look.backup);
    look.archive.reset();
  }
  return look;
}

ArchiveLook LookAtFiles(FileSystem& files, const catalogue::RemoveTarget& row) {
  using State = ArchiveLook::State;
  const std::string path = row.path, backup_path = BackupPath(path);
  ArchiveLook look;
  const Presence presence = PresenceOf(files, path);
  // A folder that hides its files hides the archive's backup too: what it
  // holds cannot be told, and a retry once it may be read tells it.
  if (presence == Presence::CannotTell) {
    look.state = State::Held;
    look.why = FileErrorKind::FolderUnlisted;
    return look;
  }
  const bool archive_there = presence == Presence::There;
  // The remove passes a DLC archive that is not there, backup or not.
  if (row.only_when_present && !archive_there) return look;
  Opened<InFile> backup = files.FileExists(backup_path) ? files.OpenSharedRead(backup_path)
                                                        : Opened<InFile>(FileErrorKind::FileNotFound);
  if (!backup) {
    BackupDidNotOpen(look, backup.failure(), archive_there);
    return look;
  }
  // Opened for update while the look is the remove's, so that nothing
  // else changes it before the remove does.
  Opened<UpdateFile> archive = files.OpenSharedUpdate(path);
  if (!archive) {
    look.why = archive.failure();
    if (look.why == FileErrorKind::FileNotFound) {
      look.state = State::Missing;
      return look;
    }
    // Whatever else stands in the way, a retry may find the archive: it is
    // there. A backup that leads nowhere needs no write to the archive.
    look.state = State::Held;
    Opened<InFile> readable = files.OpenSharedRead(path);
    if (readable) look.way = JudgeBackup(*readable, *backup);
    if (readable && look.way == WayBack::None) look.state = State::LeadsNowhere;
    return look;
  }
  JudgeOpened(look, std::move(archive), *backup);
  return look;
}

ArchiveLook LookAt(Platform& platform, const catalogue::RemoveTarget& row) {
  using State = ArchiveLook::State;
  ArchiveLook look = LookAtFiles(platform, row);
  const catalogue::InstallTarget* ours = InstallTargetAt(row.path);
  const bool no_way_back =
      look.state == State::NoBackup || look.state == State::BackupUnopened || look.state == State::LeadsNowhere;
  if (ours && no_way_back && HoldsOurTranslation(platform, *ours)) look.state = State::NoWayBack;
  return look;
}

bool AnyBackupLeadsBack(FileSystem& files) {
  for (const catalogue::RemoveTarget& row : catalogue::kRemoveOrder) {
    // Only a look, to offer the remove: one that fails offers nothing.
    try {
      if (LookAtFiles(files, row).way != WayBack::None) return true;
    } catch (const FileError&) {
    }
  }
  return false;
}

namespace {

// Says what stopped the putting back of the archive at path, and that its
// backup stays for the next remove; called while that failure is handled.
void LeftForTheNextRemove(Platform& platform, ArchiveLook& look, const std::string& path) {
  look.archive.reset();
  ShowCurrentFailure(platform);
  Tell(platform, {Finding::What::NotPutBack, path});
}

}  // namespace

RemoveResult RemoveTranslation(Platform& platform, const HeldFolderLock&) {
  using State = ArchiveLook::State;

  // Every row is looked at, its files open, before the first archive
  // changes. The game half translated is broken: while one archive of the
  // install holds our translation that nothing leads back, no other is put
  // back. While a file is held, nothing is changed either: a retry finishes
  // the job.
  constexpr size_t kRows = std::size(catalogue::kRemoveOrder);
  std::vector<ArchiveLook> looks;
  for (const catalogue::RemoveTarget& row : catalogue::kRemoveOrder) looks.push_back(LookAt(platform, row));
  for (size_t i = 0; i < kRows; ++i) {
    if (looks[i].state != State::NoWayBack) continue;
    Tell(platform, {Finding::What::StillTranslated, catalogue::kRemoveOrder[i].path});
    return RemoveResult::NoWayBack;
  }
  // Nothing is changed while the game runs or a program has an archive in
  // use, if there is anything to change.
  const bool changes = std::any_of(looks.begin(), looks.end(), [](const ArchiveLook& look) {
    return look.state != State::Absent && look.state != State::NoBackup;
  });
  if (changes && TellGameInUse(platform)) return RemoveResult::InUse;
  for (size_t i = 0; i < kRows; ++i) {
    const ArchiveLook& look = looks[i];
    if (look.state != State::Held) continue;
    Tell(platform, WhyNotPutBack(look, catalogue::kRemoveOrder[i].path));
    if (NotPermitted(look.why)) return RemoveResult::NotPermitted;
    return InUse(look.why) ? RemoveResult::InUse : RemoveResult::NothingChanged;
  }

  // What no retry mends fails that row alone: an archive that is gone holds
  // no translation, and a backup that leads nowhere beside one that holds
  // none costs the player nothing. Every archive that goes back gets its
  // old header first, and only then is any cut: a cut that a program which
  // maps the archive refuses (Windows refuses it even once that program
  // has closed its handles) then leaves every archive reading as its
  // original, never the game half translated.
  bool report = true, gone = false, left = false, restored = false;
  // Room made before anything changes: an allocation that failed while
  // the archives are going back would stop the others.
  std::vector<ArchiveLook*> headers_back;
  headers_back.reserve(kRows);
  for (size_t i = 0; i < kRows; ++i) {
    ArchiveLook& look = looks[i];
    // Not copied here: a copy is an allocation, and one that failed here,
    // outside the putting back's own guard, would stop the archives after
    // this one with those before it already back.
    const char* const path = catalogue::kRemoveOrder[i].path;
    switch (look.state) {
      case State::Missing:
        gone = true;
        if (report) Tell(platform, {Finding::What::GameFileMissing, path});
        report = false;
        break;
      case State::BackupUnopened:
        if (report) Tell(platform, {Finding::What::CannotOpenBackup, BackupPath(path)});
        report = false;
        break;
      case State::LeadsNowhere:
        if (report) Tell(platform, {Finding::What::BackupMismatch, path});
        report = false;
        platform.DeleteFile(BackupPath(path));
        break;
      case State::LeadsBack:
        // Each archive goes back by itself, so one that fails, whatever
        // stopped it, leaves the others none the worse: they still go back,
        // and it keeps its backup.
        try {
          WriteOldHeader(*look.archive, look.way, look.backup);
          headers_back.push_back(&look);
        } catch (const FileError&) {
          LeftForTheNextRemove(platform, look, path);
          left = true;
        } catch (const std::exception&) {
          LeftForTheNextRemove(platform, look, path);
          left = true;
        }
        break;
      case State::Absent:
      case State::NoBackup:
      case State::Held:
      case State::NoWayBack: break;
    }
  }
  bool cut_refused = false;
  for (ArchiveLook* look : headers_back) {
    const char* const path = catalogue::kRemoveOrder[look - looks.data()].path;
    try {
      CutToOldLength(platform, path, *look->archive, look->way, look->backup);
      restored = true;
    } catch (const FileError& error) {
      if (!InUse(error.kind())) {
        LeftForTheNextRemove(platform, *look, path);
        left = true;
        continue;
      }
      // It reads as its original already; only the first such archive is
      // named, the closing sentence says the rest.
      look->archive.reset();
      if (!cut_refused) platform.ShowFileError(error);
      cut_refused = true;
    } catch (const std::exception&) {
      LeftForTheNextRemove(platform, *look, path);
      left = true;
    }
  }
  if (gone) return RemoveResult::NoWayBack;
  if (left) return RemoveResult::Unfinished;
  if (cut_refused) return RemoveResult::LeftInUse;
  return restored ? RemoveResult::Removed : RemoveResult::NothingInstalled;
}
