#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "file_error.h"

// Bytes that stay where they are; the embedded data as the host holds it.
struct ByteView {
  const uint8_t* data = nullptr;
  size_t size = 0;
  // Set by a host that holds its embedded data in pages mapped from a
  // file: lets the pages of [data, data + size) that were read go from
  // memory (read again, they come back from the file). Null where the
  // host cannot give them back.
  void (*let_go)(const uint8_t* data, size_t size) = nullptr;
};

// The most of a file's data the core reads or writes in one call beyond
// the tables, and how much of an embedded set it reads before its pages go
// back to the host: a call costs little beside a MiB, and an install or a
// remove stays within the largest table and a few MiB.
inline constexpr uint32_t kPieceSize = 1u << 20;

// The files of the three opens, each able to do only what its open
// allows: a file opened for shared reading (InFile) reads, seeks and
// takes its length; one opened for shared update (UpdateFile) also
// writes, sets its length and flushes; one created for writing (OutFile)
// only writes from its start on and flushes. Every operation but the
// destructor raises FileError when the host reports a failure; the
// destructor closes silently, also while an error unwinds.
class FileHandle {
 public:
  virtual ~FileHandle() = default;
  virtual void Close() = 0;
};

class InFile : public virtual FileHandle {
 public:
  // Returns the bytes read; fewer than n only at end of file.
  virtual uint32_t Read(void* buffer, uint32_t n) = 0;
  virtual void Seek(uint64_t position) = 0;
  virtual uint64_t Length() = 0;
};

class OutFile : public virtual FileHandle {
 public:
  // Writes all n bytes at the current position; a partial write raises
  // FileErrorKind::DiskFull.
  virtual void Write(const void* data, uint32_t n) = 0;
  // Writes the pieces one after another at the current position, as Write
  // would write them joined, each under 4 GiB. Here each piece goes
  // through Write; a host that can hand the system several buffers in one
  // call does so without joining them.
  virtual void WriteGather(std::span<const ByteView> pieces) {
    for (const ByteView& piece : pieces) Write(piece.data, static_cast<uint32_t>(piece.size));
  }
  // Pushes what was written so far to the disk.
  virtual void Flush() = 0;
};

class UpdateFile : public InFile, public OutFile {
 public:
  virtual void SetLength(uint64_t length) = 0;
};

// Where every host takes the game-folder lock: past any archive the
// installer accepts (they stay under 4 GiB) and any file a disk holds, so
// the lock never stands in the way of a read or a write.
inline constexpr uint64_t kFolderLockOffset = uint64_t(1) << 62;

// The game-folder lock as the host gives it (see FileSystem::LockGameFolder):
// held until the last copy goes, or why it is not held.
class FolderLock {
 public:
  enum class State {
    Held,
    // The file does not open for update (absent, not a file,
    // write-protected): no program of ours can change it, and there is
    // nothing to hold.
    NothingToHold,
    HeldElsewhere,  // another program holds it
    Refused,        // the file system would not lock (a share without a lock service)
  };

  // What the host keeps for as long as this program holds the lock.
  static FolderLock Holding(std::shared_ptr<const void> hold) {
    FolderLock lock(State::Held);
    lock.hold_ = std::move(hold);
    return lock;
  }
  // host_error: for Refused, the host's error code, 0 when it gave none.
  FolderLock(State state, int host_error = 0) : state_(state), host_error_(host_error) {}

  State state() const { return state_; }
  // True when no other program of ours can change the folder meanwhile.
  bool keeps_others_out() const { return state_ == State::Held || state_ == State::NothingToHold; }
  int host_error() const { return host_error_; }

 private:
  State state_;
  int host_error_ = 0;
  std::shared_ptr<const void> hold_;
};

// A file that opened, or why it did not, in the kind a raised error would
// carry: the installer tells a file another program holds from one it may
// not write, and says what to do about each.
template <typename Mode>
class Opened {
 public:
  template <typename T, typename = std::enable_if_t<std::is_convertible_v<T*, Mode*>>>
  Opened(std::unique_ptr<T> file) : file_(std::move(file)) {}
  Opened(FileErrorKind failure) : failure_(failure) {}

  explicit operator bool() const { return file_ != nullptr; }
  Mode* operator->() const { return file_.get(); }
  Mode& operator*() const { return *file_; }
  operator std::unique_ptr<Mode>() && { return std::move(file_); }
  // Only meaningful when the open failed.
  FileErrorKind failure() const { return failure_; }

 private:
  std::unique_ptr<Mode> file_;
  FileErrorKind failure_ = FileErrorKind::Generic;
};

// The host's files and folders. Paths given as std::string are
// Windows-1251 bytes, backslash-separated, relative to the current
// directory; a folder the player gave stays in the host's UTF-16.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // True when find-first-file finds any entry; wildcards in the last
  // component only; names match without regard to case.
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool FileExists(const std::u16string& host_path) = 0;
  // False when the folder that holds path cannot be listed (this user may
  // enter it but not read it): FileExists then finds nothing there, which
  // says nothing of whether path is there. A folder that is not there is
  // listed as empty.
  virtual bool Listable(const std::string& path) = 0;
  virtual bool Listable(const std::u16string& host_path) = 0;

  // A failed open is no error: it comes back empty with its reason. Neither
  // creates nor truncates. Only a regular file opens (never a folder, pipe
  // or device), found by its name in any letter case.
  virtual Opened<InFile> OpenSharedRead(const std::string& path) = 0;
  virtual Opened<UpdateFile> OpenSharedUpdate(const std::string& path) = 0;
  // The same for reading, by the host's own path: the stores' records,
  // which lie outside any game folder.
  virtual Opened<InFile> OpenSharedRead(const std::u16string& host_path) = 0;
  // The names of the entries of a folder given by the host's own path,
  // "." and ".." left out, at most `most` of them in the order the host
  // lists them; none when it does not open. Only the search for the game
  // where a store put it lists folders.
  virtual std::vector<std::u16string> FolderNames(const std::u16string& host_folder, size_t most) = 0;
  // Creates or truncates; write-only; nobody else may open it meanwhile.
  // Never writes through a link at path, and never to anything but a
  // regular file.
  // Its only caller writes a backup, whose failure must stop the install
  // with the file named, so a failed create raises FileError, and leaves
  // no file of its own making at path.
  // The folder is flushed, so that the name is on the disk, when it
  // returns. Every host treats a folder's flush alike: one the disk fails
  // (DiskFailed: an I/O error, no room) fails the create, since the backup
  // might then vanish in a power cut. A folder that does not open for the
  // flush (one this user may write but not list, one another program holds
  // unshared) or whose file system does not flush folders is no error: the
  // name stands as the file system keeps it, journalled with the file's
  // own flush where the file system journals, and refusing there would
  // refuse every install on such a disk for what no player can mend. (A
  // folder this user may not list hides its files from FileExists, so the
  // install itself looks for each backup it has made.)
  virtual std::unique_ptr<OutFile> CreateForWriting(const std::string& path) = 0;

  // Never removes what a link at path points at; flushes the folder as
  // CreateForWriting does. The result, the folder's flush included, is
  // deliberately not reported: callers never look at it.
  virtual void DeleteFile(const std::string& path) = 0;
  // False when the folder cannot be entered (absent, not a folder, no
  // permission to enter it, or a path too long for the host): the working
  // directory then stays where it was.
  virtual bool SetCurrentDirectory(const std::u16string& host_folder) = 0;

  // An exclusive byte-range lock far past the end of the existing file at
  // path, which leaves the file's data free for the game and unchanged,
  // and keeps out every other program that asks for it on the same file,
  // a Windows program under Wine and a native one alike. The program that
  // holds it may take it again; it goes with the last copy.
  virtual FolderLock LockGameFolder(const std::string& path) = 0;
};

// Whether a file is there, as far as its folder tells: the one way the
// core asks where not finding a file must not be taken for its absence.
enum class Presence { There, NotThere, CannotTell };

template <typename Path>
Presence PresenceOf(FileSystem& files, const Path& path) {
  if (files.FileExists(path)) return Presence::There;
  return files.Listable(path) ? Presence::NotThere : Presence::CannotTell;
}

// Whose words name the player's next step: the window's (its buttons, the
// file's properties, a run as administrator) or a terminal's (the tool's
// commands, chmod, the folder's owner).
enum class Phrasing { Window, Terminal };

// Everything else the installer needs from the host: its own embedded
// data, the player's messages, the single-instance lock, windowing and the
// programs that use the game.
class Platform : public FileSystem {
 public:
  // A data resource of the program's own image, valid for the process.
  virtual std::optional<ByteView> EmbeddedData(int number) = 0;

  // How the messages name the next step.
  virtual Phrasing phrasing() { return Phrasing::Window; }
  // A modal box with one OK button and the warning icon.
  virtual void Message(std::string_view text_1251) = 0;
  // A modal box with the stop icon and the error's text.
  virtual void ShowFileError(const FileError& error) = 0;
  // A modal box with the stop icon: a failure other than a file's ended
  // the operation.
  virtual void ShowFailure(std::string_view text_1251) = 0;

  // False when another running instance already holds the named lock.
  virtual bool AcquireSingleInstanceLock(const std::string& name_1251) = 0;
  // Registers the window classes the main window's template needs.
  virtual bool PrepareWindowing() = 0;

  // The programs other than this one that use the game now, as far as the
  // host sees them without waiting: every process whose executable is
  // named game_executable (a file name without a folder), and those the
  // system knows to have one of the files at paths in use. Their names as
  // the player knows them, Windows-1251, each once; empty when the host
  // sees none.
  virtual std::vector<std::string> ProgramsUsingGame(std::string_view game_executable,
                                                     const std::vector<std::string>& paths) = 0;
};
