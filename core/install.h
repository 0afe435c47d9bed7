#pragma once

#include "platform.h"

enum class InstallResult {
  Failed = 0,
  Installed = 1,
  AlreadyInstalled = 2,
  // An archive or a backup may not be written by this user (a protected
  // folder, a read-only file or disk); nothing was changed.
  NotPermitted = 3,
  // The game runs, or another program has an archive or a backup in use;
  // nothing was changed, and the same install goes through once it ends.
  InUse = 4,
};

class HeldFolderLock;

// Installs the translation into the game folder, which is the current
// directory, under the game-folder lock its caller holds. Tells the player
// what stopped it (see Tell).
InstallResult InstallTranslation(Platform& platform, const HeldFolderLock& lock);
