#include "game_folder_lock.h"

#include "catalogue.h"
#include "texts.h"

GameFolderLock::GameFolderLock(Platform& platform)
    : lock_(platform.LockGameFolder(catalogue::kGameData.path)) {
  if (!taken()) platform.Message(texts::kAlreadyRunning);
}
