#pragma once

#include <string>

#include "game_fixture.h"

// A fresh folder under the Windows temporary folder, removed with
// everything in it when the object goes.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::wstring& label = L"vlm");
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
