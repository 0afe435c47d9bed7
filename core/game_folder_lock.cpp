/*
 * Takes the lock on construction; WhyNotHeld reports every state but HeldElsewhere as a refusal,
 * so it is meaningful only while held() is null.
 */
#include "game_folder_lock.h"

#include "catalogue.h"

GameFolderLock::GameFolderLock(FileSystem& files) : lock_(files.LockGameFolder(catalogue::kGameData.path)) {}

Finding GameFolderLock::WhyNotHeld() const {
  if (lock_.state() == FolderLock::State::HeldElsewhere) return {Finding::What::LockHeldElsewhere};
  return {.what = Finding::What::LockRefused, .file = catalogue::kGameData.path, .host_error = lock_.host_error()};
}
