#pragma once

#include <string>
#include <string_view>

#include "install.h"
#include "platform.h"
#include "restore.h"

// A catalogue path as the player reads it: "data\GAME00000.pac".
std::string ShownPath(const std::string& path);

// What stopped an install or a remove, or what one found on its way, and
// the file it concerns: the one place where an outcome becomes what the
// player reads. Each has its message, naming the file and saying what to do.
struct Finding {
  enum class What {
    LockHeldElsewhere,  // another program of ours is at work in the folder
    LockRefused,        // the file system would not lock file
    CannotOpenForWriting,  // file, an archive or a backup, did not open or could not be made, for why
    CannotOpenBackup,   // file, a backup, did not open for reading
    BackupNotFound,     // file, a backup the install has just made, is not found by its name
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
  };

  What what;
  // A catalogue path, or an archive's short name, as the message shows it.
  std::string file = {};
  FileErrorKind why = FileErrorKind::Generic;
};

// Shows the finding's message.
void Tell(Platform& platform, const Finding& finding);
// The data archives hold uncompressed entries, which the install does not
// patch: says so, with the marker line of each.
void TellUncompressedData(Platform& platform, bool game, bool system);

// Why the archive at path was not put back through its backup: for every
// outcome but Done.
Finding WhyNotPutBack(const PutBack& put_back, const std::string& path);

// The one sentence that ends an install or a remove, in the window and in
// the tool alike; empty where the procedure has already said it all.
std::string_view ClosingMessage(InstallResult result);
std::string_view ClosingMessage(RemoveResult result);
