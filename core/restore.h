#pragma once

#include <optional>
#include <string>

#include "backup_file.h"
#include "catalogue.h"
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

// What the remove finds at one row of its list, judged from the disk: the
// one look by which the remove, the status and the window's Remove button
// see an archive and its backup, for all seven rows alike.
struct ArchiveLook {
  enum class State {
    Absent,    // neither the archive nor its backup; or a DLC archive that is not there
    NoBackup,  // the archive alone
    LeadsBack, // a backup that leads the archive back (way): the remove takes it
    // A file that is there does not open now (why; the backup when
    // backup_held): another program holds it, this user may not use it, or
    // something else stands in its place; or its folder may not be listed
    // (FolderUnlisted), so that neither file can be seen. Removing the
    // obstacle and pressing Remove again mends it.
    Held,
    // A backup that does not open, and no retry can mend that (why): a
    // folder or a pipe in its place. It leads nothing back.
    BackupUnopened,
    LeadsNowhere,  // a backup that does not lead its archive back: the remove deletes it
    Missing,       // a backup beside an archive that is gone
    // An archive of the install that holds our translation, and no backup
    // that leads it back: only the game's file check gives the original.
    NoWayBack,
  };

  State state = State::Absent;
  // LeadsBack; and Held at an archive that could still be read.
  WayBack way = WayBack::None;
  FileErrorKind why = FileErrorKind::Generic;
  bool backup_held = false;
  // While LeadsBack: the archive open for update and what its backup
  // recorded, so that the remove puts back what was judged.
  std::unique_ptr<UpdateFile> archive;
  Backup backup;
};

// Puts one archive back through its backup, as the remove puts back a row
// it found LeadsBack: writes the old header, cuts the archive to its old
// length and has each on the disk before the next step; the backup is
// deleted last. Returns the look it acted on: LeadsBack once the archive is
// back; where a file did not open, Held, BackupUnopened, or NoBackup for a
// backup gone since it was judged, or Missing; LeadsNowhere with both files
// left as they are.
ArchiveLook PutArchiveBack(FileSystem& files, const std::string& path);

// The look at the files alone: the archive opened for update, and read
// when that fails, its backup judged; never NoWayBack. Changes nothing.
ArchiveLook LookAtFiles(FileSystem& files, const catalogue::RemoveTarget& row);

// The whole look: an archive of the install that no backup leads back is
// judged by the archive itself (HoldsOurTranslation), since our
// translation there without a way back is NoWayBack. The four archives
// the install never patches cannot hold it: a backup of theirs that leads
// nowhere costs the player nothing. Changes nothing.
ArchiveLook LookAt(Platform& platform, const catalogue::RemoveTarget& row);

// Whether the remove has something to give back: the backup of one of its
// archives leads that archive back, whether or not the remove could take
// that way now. Reads, and changes nothing.
bool AnyBackupLeadsBack(FileSystem& files);

enum class RemoveResult {
  Removed,           // every archive with a backup is back as it was
  NothingInstalled,  // no backup anywhere: there was nothing to remove
  // An archive or a backup could not be opened (the game holds it, or
  // another program, or something stands in its place): nothing was
  // changed, and pressing Remove again once it is gone finishes the job.
  NothingChanged,
  NotPermitted,  // the same, for want of the right to write there
  // The same, with the game running or a file in use: the same remove
  // goes through once that program ends.
  InUse,
  // An archive holds our translation with no backup to lead it back
  // (nothing was changed then), or an archive is gone: only the game's
  // file check gives the original.
  NoWayBack,
  // A file error stopped the putting back of an archive after others had
  // been put back; it keeps its backup, and pressing Remove again
  // finishes it.
  Unfinished,
  // Every archive reads as its original, but a program that maps one (the
  // game) refused its cut: the bytes the install appended are still there,
  // and so is its backup. Pressing Remove once that program ends finishes it.
  LeftInUse,
};

// The outcomes after which the player's game holds no translation of ours:
// nothing installed is a success too, the game being as it was.
inline bool RemoveSucceeded(RemoveResult result) {
  return result == RemoveResult::Removed || result == RemoveResult::NothingInstalled;
}

class HeldFolderLock;

// Restores every archive of the game folder (the current directory) that
// has a backup file, under the game-folder lock its caller holds, or none: every row is looked at first, and while one
// cannot be led back and a retry would mend it, or one holds our
// translation with no way back, nothing is changed. Once archives are
// changed, a file error on one does not stop the others. Only the first
// failure the looks found is reported; every archive a file error left is.
RemoveResult RemoveTranslation(Platform& platform, const HeldFolderLock& lock);
