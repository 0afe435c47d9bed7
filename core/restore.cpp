#include "restore.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "backup_file.h"
#include "catalogue.h"
#include "closing_message.h"
#include "game_folder_lock.h"
#include "our_translation.h"

namespace {

constexpr uint32_t kPiece = 1u << 20;

}  // namespace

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
  std::vector<uint8_t> piece(std::min(b.header_size, kPiece));
  archive.Seek(0);
  for (uint32_t done = 0; done < b.header_size;) {
    const uint32_t n = std::min(kPiece, b.header_size - done);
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

// What a retry may mend: a file in use or not permitted, too many open
// files, or a reason the host did not give.
bool WorthARetry(FileErrorKind kind) {
  return InUseOrNotPermitted(kind) || kind == FileErrorKind::TooManyOpenFiles || kind == FileErrorKind::Generic;
}

// Both files of one restore, opened before anything is changed.
struct Pair {
  std::string path;
  std::unique_ptr<InFile> backup;
  std::unique_ptr<UpdateFile> archive;
};

// Writes the old header, cuts the archive to its old length and has each
// on the disk before the next step; the backup is deleted last. False, with
// both files left as they are, when the backup does not lead it back.
bool PutBackOpened(FileSystem& files, Pair pair) {
  UpdateFile& archive = *pair.archive;
  Backup backup;
  const WayBack way = JudgeBackup(archive, *pair.backup, &backup);
  pair.backup->Close();
  if (way == WayBack::None) {
    archive.Close();
    return false;
  }
  // The old header is on the disk before the cut, so that whatever a power
  // cut keeps, no table points past the end of its file.
  if (way != WayBack::Original) {
    archive.Seek(0);
    archive.Write(backup.unpatched_header.data(), backup.header_size);
    archive.Flush();
    archive.SetLength(backup.unpatched_length);
  }
  // Also when nothing was written: what was judged original may be a
  // killed run's writes that are not on the disk yet.
  archive.Flush();
  archive.Close();
  files.DeleteFile(BackupPath(pair.path));
  return true;
}

}  // namespace

PutBack PutArchiveBack(FileSystem& files, const std::string& path) {
  Opened<InFile> backup = files.OpenSharedRead(BackupPath(path));
  if (!backup) return {PutBack::Outcome::CannotOpenBackup, backup.failure()};
  Opened<UpdateFile> archive = files.OpenSharedUpdate(path);
  if (!archive) return {PutBack::Outcome::CannotOpenArchive, archive.failure()};
  if (!PutBackOpened(files, {path, std::move(backup), std::move(archive)})) return {PutBack::Outcome::NoWayBack};
  return {PutBack::Outcome::Done};
}

bool RestoreArchive(Platform& platform, const std::string& path, bool report) {
  const PutBack put_back = PutArchiveBack(platform, path);
  if (put_back.done()) return true;
  if (report) Tell(platform, WhyNotPutBack(put_back, path));
  if (put_back.outcome == PutBack::Outcome::NoWayBack) platform.DeleteFile(BackupPath(path));
  return false;
}

bool AnyBackupLeadsBack(FileSystem& files) {
  for (const catalogue::RemoveTarget& target : catalogue::kRemoveOrder) {
    const std::string path = target.path;
    if (!files.FileExists(BackupPath(path)) || !files.FileExists(path)) continue;
    // Only a look, to offer the remove: one that fails offers nothing.
    try {
      Opened<InFile> archive = files.OpenSharedRead(path);
      if (!archive) continue;
      const std::optional<WayBack> way = JudgeBackupFile(files, *archive, BackupPath(path));
      if (way && *way != WayBack::None) return true;
    } catch (const FileError&) {
    }
  }
  return false;
}

RemoveResult RemoveTranslation(Platform& platform) {
  const GameFolderLock lock(platform);
  if (!lock.taken()) return RemoveResult::NothingChanged;
  std::vector<std::string> chosen;
  for (const catalogue::RemoveTarget& target : catalogue::kRemoveOrder) {
    const std::string path = target.path;
    if (target.only_when_present && !platform.FileExists(path)) continue;
    if (platform.FileExists(BackupPath(path))) chosen.push_back(path);
  }

  // Every file is open before the first archive changes, so that one the
  // game or another program holds, or one this user may not write, stops
  // the remove with the game as it was: a retry finishes it. What no retry
  // mends (a missing archive, a folder where a file should be) fails that
  // row alone, and the others go ahead.
  bool report = true;
  std::set<std::string> failed, restored;
  std::vector<Pair> pairs;
  for (const std::string& path : chosen) {
    const std::string backup_path = BackupPath(path);
    Opened<InFile> backup = platform.OpenSharedRead(backup_path);
    if (!backup && backup.failure() == FileErrorKind::FileNotFound) continue;  // gone meanwhile
    Opened<UpdateFile> archive = backup ? platform.OpenSharedUpdate(path) : Opened<UpdateFile>(backup.failure());
    if (backup && archive) {
      pairs.push_back({path, std::move(backup), std::move(archive)});
      continue;
    }
    const PutBack not_opened = backup ? PutBack{PutBack::Outcome::CannotOpenArchive, archive.failure()}
                                      : PutBack{PutBack::Outcome::CannotOpenBackup, backup.failure()};
    if (WorthARetry(not_opened.why)) {
      Tell(platform, WhyNotPutBack(not_opened, path));
      return NotPermitted(not_opened.why) ? RemoveResult::NotPermitted : RemoveResult::NothingChanged;
    }
    if (report) Tell(platform, WhyNotPutBack(not_opened, path));
    report = false;
    failed.insert(path);
  }

  for (Pair& pair : pairs) {
    const std::string path = pair.path;
    if (PutBackOpened(platform, std::move(pair))) {
      restored.insert(path);
      continue;
    }
    if (report) Tell(platform, WhyNotPutBack({PutBack::Outcome::NoWayBack}, path));
    platform.DeleteFile(BackupPath(path));
    report = false;
    failed.insert(path);
  }

  // What no backup led back is judged by the archive itself: one of the
  // install's that holds none of our translation costs the player nothing,
  // one that still holds it only the game's file check brings back. The
  // archives the install never patches cannot be told so.
  bool translation_left = false;
  for (const catalogue::InstallTarget* t : catalogue::kInstallTargets) {
    if (restored.count(t->path) || !platform.FileExists(t->path)) continue;
    if (HoldsOurTranslation(platform, *t)) {
      if (report) Tell(platform, {Finding::What::StillTranslated, t->path});
      report = false;
      translation_left = true;
    } else {
      failed.erase(t->path);
    }
  }
  if (translation_left || !failed.empty()) return RemoveResult::NoWayBack;
  return restored.empty() ? RemoveResult::NothingInstalled : RemoveResult::Removed;
}
