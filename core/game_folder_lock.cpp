/*
 * Tries for the lock and reports a refusal, yet construction completes without it, so callers must
 * check taken() before changing anything.
 */
#include "game_folder_lock.h"

#include "catalogue.h"
#include "closing_message.h"

GameFolderLock::GameFolderLock(Platform& platform)
    : lock_(platform.LockGameFolder(catalogue::kGameData.path)) {
  if (lock_.state() == FolderLock::State::HeldElsewhere) Tell(platform, {Finding::What::LockHeldElsewhere});
  if (lock_.state() == FolderLock::State::Refused)
    Tell(platform, {Finding::What::LockRefused, catalogue::kGameData.path});
}
