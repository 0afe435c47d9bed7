#pragma once

#include "platform.h"

// Two programs of ours changing one game folder at once (the Linux tool
// beside the executable under Wine, two copies of the tool) would each
// take the other's half-patched archive for the original and lose the way
// back, so whatever changes an archive holds this lock while it does. It
// lives on the game data archive: when that one does not open for update,
// the operation fails at it on its own.
class GameFolderLock {
 public:
  // Says so when another program holds the lock ("Уже запущено!"), or
  // when the file system refuses it.
  explicit GameFolderLock(Platform& platform);

  bool taken() const { return lock_.keeps_others_out(); }
  FolderLock::State state() const { return lock_.state(); }

 private:
  FolderLock lock_;
};
