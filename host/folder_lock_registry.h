#pragma once

#include <map>
#include <memory>
#include <optional>

#include "platform.h"

// The folder locks this program holds, by the file they are on, whatever
// name it was reached by: a program that holds one may take it again
// through another handle, and the lock goes with the last copy. The host
// locks a file only once, as its own lock would keep out its own second
// handle.
template <typename FileId>
class FolderLockRegistry {
 public:
  // The lock held on the file already, once more; nothing when none is.
  std::optional<FolderLock> Again(const FileId& id) {
    std::shared_ptr<const void> held = held_[id].lock();
    if (!held) return std::nullopt;
    return FolderLock::Holding(std::move(held));
  }

  // hold is what keeps the host's lock until it goes.
  FolderLock Hold(const FileId& id, std::shared_ptr<const void> hold) {
    held_[id] = hold;
    return FolderLock::Holding(std::move(hold));
  }

 private:
  std::map<FileId, std::weak_ptr<const void>> held_;
};
