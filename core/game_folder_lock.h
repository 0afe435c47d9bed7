#pragma once

#include "closing_message.h"
#include "platform.h"

// Proof that the caller holds the game-folder lock, which the install and
// the remove require: only a GameFolderLock that keeps other programs of
// ours out gives one, and it lasts no longer than that lock.
class HeldFolderLock {
 public:
  HeldFolderLock(const HeldFolderLock&) = delete;
  HeldFolderLock& operator=(const HeldFolderLock&) = delete;

 private:
  friend class GameFolderLock;
  HeldFolderLock() = default;
};

// Two programs of ours changing one game folder at once (the Linux tool
// beside the executable under Wine, two copies of the tool) would each
// take the other's half-patched archive for the original and lose the way
// back, so whatever changes an archive holds this lock while it does,
// taken once by the program's own step (the window's button, the
// unattended install, the tool's command) around the install or the
// remove. It lives on the game data archive: when that one does not open
// for update, the operation fails at it on its own.
class GameFolderLock {
 public:
  // Takes it and tells nothing: a caller that is not given the proof tells
  // the player WhyNotHeld in its own way.
  explicit GameFolderLock(FileSystem& files);
  GameFolderLock(const GameFolderLock&) = delete;
  GameFolderLock& operator=(const GameFolderLock&) = delete;

  // The proof while no other program of ours can change the folder;
  // null when another holds the lock or the file system refused it.
  const HeldFolderLock* held() const { return lock_.keeps_others_out() ? &held_ : nullptr; }
  // Why it keeps nobody out, while held() is null: the one place where the
  // lock's state becomes a finding, in the window and in the tool alike.
  Finding WhyNotHeld() const;

 private:
  FolderLock lock_;
  HeldFolderLock held_;
};
