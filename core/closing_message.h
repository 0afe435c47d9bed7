#pragma once

#include <string>
#include <string_view>

#include "enter_folder.h"
#include "install.h"
#include "platform.h"
#include "restore.h"

// A catalogue path as the player reads it: "data\GAME00000.pac", or in a
// terminal "data/GAME00000.pac".
std::string ShownPath(const std::string& path, Phrasing phrasing = Phrasing::Window);
// An archive's short name, as the install's messages name it: "GAME00000".
std::string ShortName(const std::string& path);

// What stopped a run of ours, or what one found on its way, and the file
// it concerns: the procedures report these, and this is the one place where
// one becomes what the player reads. Each has its message, naming the file
// and saying what to do.
struct Finding {
  enum class What {
    AlreadyRunning,     // another copy of the installer holds the single-instance lock
    WrongFolder,        // file, the folder as given, holds no game executable (or its path is too long)
    CannotEnterFolder,  // file, the folder as given, could not be made current
    LockHeldElsewhere,  // another program of ours is at work in the folder
    LockRefused,        // the file system would not lock file (host_error says why)
    CannotOpenForReading,  // file, an archive by its short name, did not open for reading
    ArchiveMissing,     // file, an archive of the install, is not there
    TableCutShort,      // file's table does not fit in it
    HugeArchive,        // file is longer than the 32-bit offsets of any table reach
    HugeTable,          // file's table counts more records than any archive of the game has
    BadRecordNumber,    // a record of file's table is not numbered by its place
    CannotOpenForWriting,  // file, an archive or a backup, did not open or could not be made, for why
    CannotOpenBackup,   // file, a backup, did not open for reading
    BackupNotFound,     // file, a backup the install has just made, is not found by its name
    FolderUnlisted,     // the folder of file, an archive, cannot be listed: neither it nor its backup is seen
    GameFileMissing,    // file, an archive, is gone, and its backup is there
    BackupMismatch,     // file's backup does not lead it back
    // file, an archive, holds our translation and no backup leads it back:
    TranslatedWithoutBackup,  // the install may not translate it again
    StillTranslated,          // so the remove changes nothing
    AlreadyInstalled,
    SetMissing,        // the program lacks the replacement set for file, an archive
    SetDamaged,        // the program's replacement set for file is cut short
    TooLarge,          // file would outgrow the 32-bit offsets
    LeftForRemove,     // the install could not put the game back at once
    NotPutBack,        // a file error stopped the remove putting back file, an archive; its backup stays
    NotElevated,       // the install needs a run as administrator, and none was made
    GameInUse,         // file: the programs that run the game or have its archives in use
    NotPermittedUnderWine,  // the folder may not be written, and under Wine no run as administrator helps
  };

  What what;
  // A catalogue path, or an archive's short name, as the message shows it;
  // for CannotEnterFolder and WrongFolder the folder as the player gave it;
  // for GameInUse the programs' names.
  std::string file = {};
  FileErrorKind why = FileErrorKind::Generic;
  // For LockRefused: the host's error code, 0 when it gave none.
  int host_error = 0;
};

// Shows the finding's message.
void Tell(Platform& platform, const Finding& finding);
// The data archives hold uncompressed entries, which the install does not
// patch: says so, with the marker line of each, and what to do: for
// translated_by_us, the short name of an archive that holds our translation
// without a backup, that; with none, that another modification is there.
void TellUncompressedData(Platform& platform, bool game, bool system, const std::string& translated_by_us);

// Why the archive at path was not put back through its backup, as its look
// found it: for every state but LeadsBack.
Finding WhyNotPutBack(const ArchiveLook& look, const std::string& path);
// Why host_folder was not entered: for every entry but Entered.
Finding WhyNotEntered(FolderEntry entry, const std::u16string& host_folder);

// The one sentence that ends an install or a remove, in the window and in
// the tool alike, the next step in the phrasing's words; empty where the
// procedure has already said it all.
std::string_view ClosingMessage(InstallResult result);
std::string_view ClosingMessage(RemoveResult result, Phrasing phrasing = Phrasing::Window);
