#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <map>
#include <memory>
#include <span>
#include <utility>

#include "folder_lock_registry.h"
#include "platform.h"

using WritevCall = ssize_t (*)(int fd, const iovec* pieces, int count);

// Writes every piece at fd's position, in as few writev calls as IOV_MAX
// allows, and goes on after a call that wrote only part of them: 0 once
// all are written, -1 when a call wrote nothing (the disk is full), else
// the errno of the call that failed. writev_call stands for writev, so
// that a test can hand in one that stops short.
int WriteGathered(int fd, std::span<const ByteView> pieces, WritevCall writev_call = ::writev);

// A ByteView's let_go for embedded data mapped read-only from a file (the
// tool's own image, a set file the benchmark maps): the pages wholly
// inside the bytes leave the process, and come back from the file if read
// again. Pages it shares with bytes around it stay.
void LetGoMappedPages(const uint8_t* data, size_t size);

// The host for native tests and tools: files through POSIX calls, the
// embedded data handed in by the caller, messages on standard error
// (std::cerr), naming the next step in the phrasing given.
class PosixPlatform : public Platform {
 public:
  explicit PosixPlatform(std::map<int, ByteView> embedded = {}, Phrasing phrasing = Phrasing::Window);
  ~PosixPlatform() override;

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
  Phrasing phrasing() override { return phrasing_; }
  void Message(std::string_view text_1251) override;
  void ShowFileError(const FileError& error) override;
  void ShowFailure(std::string_view text_1251) override;
  bool AcquireSingleInstanceLock(const std::string& name_1251) override;
  // Refused carries errno.
  FolderLock LockGameFolder(const std::string& path) override;
  bool PrepareWindowing() override;
  // Sees none: the Linux tool looks for the programs that hold the game's
  // archives itself, before it calls the core (tools/vlmskf_rus).
  std::vector<std::string> ProgramsUsingGame(std::string_view, const std::vector<std::string>&) override {
    return {};
  }

  // A write lease on a file (fcntl F_SETLEASE, F_WRLCK), which the kernel
  // grants only while no other open file of it exists, in any process of
  // any user, a mapping included, and which makes whoever opens the file
  // meanwhile wait until it goes (or until the kernel's lease-break-time
  // has passed). While it is held, every file of it this host hands out
  // shares the one open file description the lease is on, since an open
  // of its own would break it: take it before anything of the file is
  // open but the folder lock, which shares that description too.
  struct WriteLease {
    enum class State {
      Held,
      Refused,      // another open file of it exists
      Unavailable,  // the file system has no leases, or the file is not this user's (error)
      NotOpened,    // the file does not open for update (error)
    };
    State state;
    int error;
    std::shared_ptr<const void> hold;  // the lease goes with its last copy
  };
  WriteLease LeaseForWriting(const std::string& path_1251);

  // The host path of a Windows-1251 path: UTF-8, with slashes.
  static std::string HostPath(const std::string& path_1251);
  // The same, each component spelt as its folder spells it, as every file
  // operation here finds it.
  static std::string HostPathOnDisk(const std::string& path_1251);

 private:
  using FileId = std::pair<dev_t, ino_t>;
  struct KeptDescription;
  struct LockedFile;

  // The description kept for the file at host, if any; and the same, or
  // else one opened for update now and kept while it is used (error: the
  // open's errno).
  std::shared_ptr<KeptDescription> KeptFor(const std::string& host);
  std::shared_ptr<KeptDescription> Keep(const std::string& host, int& error);
  // The file at a host path opened with flags, or a descriptor of the
  // description kept for it.
  template <typename Mode>
  Opened<Mode> OpenExisting(const std::string& host_path, int flags);

  std::map<int, ByteView> embedded_;
  std::map<FileId, std::weak_ptr<KeptDescription>> kept_;
  Phrasing phrasing_;
  int lock_fd_ = -1;
  FolderLockRegistry<LockedFile> folder_locks_;
};
