#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform.h"

// What the platform contract needs of the host under test besides the
// platform itself, reached with the host's own calls: one implementation
// for each host.
namespace contract {

// Undoes a change of the run's when it goes.
class Undo {
 public:
  explicit Undo(std::function<void()> undo) : undo_(std::move(undo)) {}
  Undo(const Undo&) = delete;
  Undo& operator=(const Undo&) = delete;
  ~Undo() { undo_(); }

 private:
  std::function<void()> undo_;
};

std::unique_ptr<Platform> NewPlatform();

// The full path by which the host names a file of the current directory;
// name is relative, Windows-1251, backslashed.
std::u16string FullPath(const std::string& name);

// Opens the file for reading and writing, sharing both, as another
// program would; false when that fails.
bool OthersMayOpen(const std::string& name);

// Whether the host keeps every other program out of a file created for
// writing: Windows does, POSIX has no such thing.
bool KeepsOthersOut();

// A folder of files that only Unix calls can make, or empty when the run
// has none: "pipe.pac", a named pipe; "target.pac", holding "precious";
// "near.jbak" and "doomed.jbak", links to target.pac; "far.jbak", a link
// to "precious.txt" in another folder, which also holds "precious". As a
// path the platform under test takes, with a trailing backslash.
std::string UnixFiles();

// The two ways a folder's flush fails (see FileSystem::CreateForWriting).
enum class FolderFlush {
  // The folder does not open for it: one this user may write but not list
  // (POSIX), one that another program holds unshared (Windows).
  DoesNotOpen,
  DiskFails,  // the flush fails with an I/O error
};
// Until the result goes, the host's flushes of folder fail so; empty
// where this run cannot make them fail so.
std::shared_ptr<void> FailFolderFlushes(FolderFlush how, const std::string& folder);

// The folders the host has flushed since the last call, as FullPath names
// them, in order; nothing where the run cannot see the host's flushes.
std::optional<std::vector<std::u16string>> FoldersFlushed();

}  // namespace contract
