#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform.h"

// The folder locks this program holds, whatever name their file was
// reached by: a program that holds one may take it again through another
// handle, and the lock goes with the last copy. The host locks a file only
// once, as its own lock would keep out its own second handle. Held is the
// host's lock.
template <typename Held>
class FolderLockRegistry {
 public:
  // The lock held already on the file that on(held) says is the one
  // asked for, once more; nothing when none is. on is asked only of locks
  // still held, so that a host whose files are known by a costly call
  // makes none while it holds no lock.
  template <typename On>
  std::optional<FolderLock> Again(const On& on) {
    std::erase_if(held_, [](const std::weak_ptr<const Held>& held) { return held.expired(); });
    for (const std::weak_ptr<const Held>& entry : held_) {
      std::shared_ptr<const Held> held = entry.lock();
      if (held && on(*held)) return FolderLock::Holding(std::move(held));
    }
    return std::nullopt;
  }

  // hold is what keeps the host's lock until it goes.
  FolderLock Hold(std::shared_ptr<const Held> hold) {
    held_.push_back(hold);
    return FolderLock::Holding(std::move(hold));
  }

 private:
  std::vector<std::weak_ptr<const Held>> held_;
};
