#pragma once

#include <optional>
#include <string>

#include "backup_file.h"
#include "platform.h"

// What a backup says about the archive beside it: the one rule by which
// the install, the remove and the status judge a backup.
enum class WayBack {
  None,        // it does not lead this archive back
  AsRecorded,  // the archive is as the install left it
  // A change cut short (an install killed while appending or while writing
  // the header, a failed rollback, a restore whose header write or cut did
  // not finish): the old data, at most the appended bytes after it, and a
  // header whose every byte is the old or the new one.
  Unfinished,
  Original,  // the archive already is as the backup recorded it before
};

// Reads the backup and the archive's header beside it in one pass, in
// pieces, so that no more than the backup's old header is held: a damaged
// backup leads nowhere. Unless it is None, `read` then holds the old length
// and header that put the archive back.
WayBack JudgeBackup(InFile& archive, InFile& backup_file, Backup* read = nullptr);

// The backup at backup_path judged against the open archive; nothing when
// it cannot be opened for reading. Unread, it may still be the only way
// back, so neither the install nor the remove may replace or delete it.
std::optional<WayBack> JudgeBackupFile(FileSystem& files, InFile& archive, const std::string& backup_path);

// How putting one archive back through its backup went.
struct PutBack {
  enum class Outcome { Done, CannotOpenBackup, CannotOpenArchive, NoWayBack };
  Outcome outcome;
  // Why the file that did not open did not.
  FileErrorKind why = FileErrorKind::Generic;

  bool done() const { return outcome == Outcome::Done; }
};

// Writes the old header, cuts the archive to its old length and has each
// on the disk before the next step; the backup is deleted last. On
// NoWayBack both files are left as they are.
PutBack PutArchiveBack(FileSystem& files, const std::string& path);

// Puts the archive at path back as its backup file recorded it before the
// install; a backup that does not lead it back is deleted. Shows a message
// for a problem only while report is set.
bool RestoreArchive(Platform& platform, const std::string& path, bool report);

// Whether the remove has something to give back: the backup of one of its
// archives leads that archive back. Reads, and changes nothing.
bool AnyBackupLeadsBack(FileSystem& files);

enum class RemoveResult {
  Removed,           // every archive with a backup is back as it was
  NothingInstalled,  // no backup anywhere: there was nothing to remove
  // An archive or a backup could not be opened (the game holds it, or
  // another program): nothing was changed, and pressing Remove again
  // once it is closed finishes the job.
  NothingChanged,
  NotPermitted,  // the same, for want of the right to write there
  NoWayBack,     // a backup did not lead its archive back
};

// The outcomes after which the player's game holds no translation of ours:
// nothing installed is a success too, the game being as it was.
inline bool RemoveSucceeded(RemoveResult result) {
  return result == RemoveResult::Removed || result == RemoveResult::NothingInstalled;
}

// Restores every archive of the game folder (the current directory) that
// has a backup file; only the first failure is reported.
RemoveResult RemoveTranslation(Platform& platform);
