#pragma once

#include "closing_message.h"
#include "game_folder_lock.h"
#include "install.h"
#include "restore.h"

// The install and the remove as the window and the unattended install run
// them: under the game-folder lock, taken first; a lock not had is told,
// and the run ends as it did before anything was looked at.
inline InstallResult LockedInstall(Platform& platform) {
  const GameFolderLock lock(platform);
  if (const HeldFolderLock* held = lock.held()) return InstallTranslation(platform, *held);
  Tell(platform, lock.WhyNotHeld());
  return InstallResult::Failed;
}

inline RemoveResult LockedRemove(Platform& platform) {
  const GameFolderLock lock(platform);
  if (const HeldFolderLock* held = lock.held()) return RemoveTranslation(platform, *held);
  Tell(platform, lock.WhyNotHeld());
  return RemoveResult::NothingChanged;
}
