#pragma once

#include <string>

// The one exception the host layer raises for a failed file operation.
// Failed opens are not errors: they come back as an empty handle.
enum class FileErrorKind {
  Generic,
  FileNotFound,
  BadPath,
  TooManyOpenFiles,
  AccessDenied,
  BadSeek,
  HardIO,
  SharingViolation,
  LockViolation,
  DiskFull,
  EndOfFile,
  Link,      // a link where the installer writes a file of its own
  NotAFile,  // a pipe, socket or device where a file should be
  // Marked read-only: its owner may write it once the mark is gone, and
  // administrator rights would not help.
  ReadOnlyFile,
  // On a disk or mount that takes no writes at all (a write-protected
  // medium, a read-only mount): no rights help, only another disk or
  // mounting this one for writing.
  ReadOnlyMedium,
  // Its folder may be entered but not listed, so that whether the file is
  // there cannot be told: reading the folder is to be allowed.
  FolderUnlisted,
};

// Another program has the file in use: holds it open without sharing it,
// locks a part of it, or (on Windows) maps it, which refuses a cut. Closing
// that program mends it, and nothing else the player does.
inline bool InUse(FileErrorKind kind) {
  return kind == FileErrorKind::SharingViolation || kind == FileErrorKind::LockViolation;
}

// Another program holds the file, this user may not write it, or the file
// or its disk is read-only: the player can mend it (close that program,
// run as someone who may, clear the mark, give the game a writable disk),
// and the same step then goes through.
inline bool InUseOrNotPermitted(FileErrorKind kind) {
  return InUse(kind) || kind == FileErrorKind::AccessDenied || kind == FileErrorKind::ReadOnlyFile ||
         kind == FileErrorKind::ReadOnlyMedium;
}

// The disk itself failed the operation: an I/O error, or no room left.
inline bool DiskFailed(FileErrorKind kind) {
  return kind == FileErrorKind::HardIO || kind == FileErrorKind::DiskFull;
}

// What the player can mend only with rights the run lacks: the window
// then offers a run as administrator.
inline bool NotPermitted(FileErrorKind kind) { return kind == FileErrorKind::AccessDenied; }

class FileError {
 public:
  FileError(FileErrorKind kind, std::u16string full_path)
      : kind_(kind), full_path_(std::move(full_path)) {}

  FileErrorKind kind() const { return kind_; }
  const std::u16string& full_path() const { return full_path_; }

  // The Russian text shown to the player, with the path in place.
  std::u16string Message() const;

 private:
  FileErrorKind kind_;
  std::u16string full_path_;
};
