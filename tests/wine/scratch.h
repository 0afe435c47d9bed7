#pragma once

#include <cstdint>
#include <string>

#include "game_fixture.h"

// A fresh folder, removed with everything in it when the object goes.
class ScratchFolder {
 public:
  // Under the Windows temporary folder.
  ScratchFolder();
  explicit ScratchFolder(const std::wstring& parent);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::wstring& path() const { return path_; }
  // The same folder as the game-folder builder names it.
  std::string narrow() const;

 private:
  std::wstring path_;
};

// A Unix path as Wine's drive Z: shows it.
std::wstring WindowsPathOf(const std::string& unix_path);

fixture::Bytes ReadBytes(const std::wstring& path);

// A new folder below parent whose full path is `length` characters long
// (past MAX_PATH too: Wine makes such folders), with the folders on the
// way to it; spaced, with a space in every ten characters of their names.
std::wstring MakeFolderOfLength(const std::wstring& parent, size_t length, bool spaced = false);

// The Unix path Wine gives a Windows one; empty when it cannot say.
std::string UnixPathOf(const std::wstring& windows_path);

// Starts a Unix program (a full path, then its arguments) from this
// Windows one, as Wine allows. Wine's handle does not tell when it has
// ended, so the caller waits for its effect.
bool StartUnixProgram(std::wstring command_line);

// A folder on a disk of a few MiB that the Wine session mounted for the
// full-disk tests, or empty when it could not.
std::wstring SmallDisk();

// Fills the disk that holds folder up to all but about `spare` bytes.
void FillDisk(const std::wstring& folder, uint64_t spare);
