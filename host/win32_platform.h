#pragma once

#include "win32_api.h"

#include <memory>

#include "folder_lock_registry.h"
#include "platform.h"

// The kind of a failure that GetLastError gave.
FileErrorKind FileErrorKindOf(DWORD error);

// The product's host: plain Win32, wide API only. Windows-1251 paths and
// texts become UTF-16 here and nowhere else, so they read right whatever
// the machine's ANSI code page is.
class Win32Platform : public Platform {
 public:
  Win32Platform() = default;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;
  ~Win32Platform() override;

  bool FileExists(const std::string& path) override;
  bool FileExists(const std::u16string& host_path) override;
  bool Listable(const std::string& path) override;
  bool Listable(const std::u16string& host_path) override;
  Opened<InFile> OpenSharedRead(const std::string& path) override;
  Opened<UpdateFile> OpenSharedUpdate(const std::string& path) override;
  Opened<InFile> OpenSharedRead(const std::u16string& host_path) override;
  std::vector<std::u16string> FolderNames(const std::u16string& host_folder, size_t most) override;
  std::unique_ptr<OutFile> CreateForWriting(const std::string& path) override;
  void DeleteFile(const std::string& path) override;
  bool SetCurrentDirectory(const std::u16string& host_folder) override;
  std::optional<ByteView> EmbeddedData(int number) override;
  void Message(std::string_view text_1251) override;
  void ShowFileError(const FileError& error) override;
  void ShowFailure(std::string_view text_1251) override;
  bool AcquireSingleInstanceLock(const std::string& name_1251) override;
  // Refused carries GetLastError's code.
  FolderLock LockGameFolder(const std::string& path) override;
  bool PrepareWindowing() override;
  // Every process on the system (under Wine, those of this prefix) named
  // game_executable, and those the
  // Restart Manager (rstrtmgr.dll, loaded when asked) knows to use one of
  // the files at paths.
  std::vector<std::string> ProgramsUsingGame(std::string_view game_executable,
                                             const std::vector<std::string>& paths) override;

  // Messages are owned by the main window while it exists; null before.
  void SetMessageOwner(HWND owner) { message_owner_ = owner; }

  // A modal question with Yes and No, the question icon and the caption
  // of every message; true for Yes.
  bool Ask(std::string_view text_1251);
  // A modal box with Повторить and Отмена and the warning icon, the
  // buttons in Russian on every system; true for Повторить.
  bool OfferRetry(std::string_view text_1251);
  // For a run of this program that this one starts and waits for, which
  // would otherwise be turned away as already running.
  void ReleaseSingleInstanceLock();

 private:
  // Every message box: its text, with the owner and the caption of all.
  int Show(std::u16string_view text, UINT style);

  class FileRangeLock;

  HWND message_owner_ = nullptr;
  HANDLE instance_lock_ = nullptr;
  FolderLockRegistry<FileRangeLock> folder_locks_;
};
