#pragma once

#include <memory>
#include <string>
#include <vector>

#include "closing_message.h"
#include "pack_archive.h"
#include "patch_set.h"
#include "platform.h"
#include "restore.h"

// One archive's part in an install, in the steps that the install takes for
// all of its archives together, so that the game changes as a whole:
// every archive is judged, then every backup is written, and only then is
// any archive changed. An archive changed before a later one failed goes
// back through its backup.
class ArchivePatch {
 public:
  // file: the archive at path, opened for update once for the whole
  // install, its table read through it into `archive`.
  ArchivePatch(Platform& platform, PackArchive& archive, const PatchSet& set, std::string path,
               std::unique_ptr<UpdateFile> file);

  // Judges a backup beside the archive, and the archive itself, in the
  // words of the remove's look: NoBackup; LeadsBack, its way saying where
  // the archive stands on it; LeadsNowhere; BackupUnopened for a backup
  // that does not open for reading, whatever the reason (the install's
  // message is the same for each, and unread it may still be the only way
  // back, so it is never replaced); NoWayBack for an archive that holds our
  // translation already with no backup leading it back (a second
  // translation over it would be taken for its original).
  ArchiveLook Judge();
  // What the look does not say, since only the install asks it: whether
  // this archive is to be translated. It is when no backup leads it
  // anywhere but to itself as it is: none, one that leads nowhere, or one
  // that records it as it already is. That backup is replaced.
  static bool Translates(const ArchiveLook& look);
  // Left alone: its backup already records it exactly.
  static bool AsRecorded(const ArchiveLook& look) {
    return look.state == ArchiveLook::State::LeadsBack && look.way == WayBack::AsRecorded;
  }
  // Why an archive neither translated nor left alone stops the install.
  Finding WhyNot(const ArchiveLook& look) const;
  const std::string& path() const { return path_; }

  // Writes the whole backup and has it on the disk; the archive is not
  // touched. False, with the backup deleted, when the backup once made is
  // not found as the remove looks for it (a folder this user may write but
  // not list): the remove could never put the archive back through it.
  // Whatever stops it deletes what was written of it and goes on up.
  bool WriteBackup();
  // Appends the data, then rewrites the table, each on the disk before the
  // next. Whatever stops it puts the archive back as it was opened (the
  // old header on the disk before the cut) and goes on up; the backup goes
  // once that has worked, and stays, the way back, when it has not. Once
  // the archive is written its table is freed: the backup alone leads it
  // back.
  void Change();
  // Undoes what this archive's part did to the folder, once the install
  // does not go on: a changed archive goes back through its backup, in
  // the remove's order, and the backup of one not changed is deleted.
  // False when the archive stays changed, its backup the way back.
  bool GoBack();

  // A record's four replaced fields as they were, to put the table back.
  struct SavedFields {
    uint32_t record_pos;
    uint8_t bytes[16];
  };

 private:
  Platform& platform_;
  PackArchive& archive_;
  const PatchSet& set_;
  std::string path_;
  std::unique_ptr<UpdateFile> file_;
  std::vector<SavedFields> saved_;
  // How far this archive's part went, for GoBack.
  enum class Stage {
    Untouched,        // no backup, archive as opened
    BackupWritten,    // its backup on the disk, the archive as opened
    Changed,          // translated
    ChangeCutShort,   // a change that could not be rolled back
  } stage_ = Stage::Untouched;
};
