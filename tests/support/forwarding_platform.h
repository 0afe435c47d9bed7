#pragma once

#include <memory>
#include <string>

#include "forwarding_file.h"
#include "platform.h"

// Passes every operation on to another platform: the base of the test
// hosts that wrap a real one, each of which overrides only what it
// changes. A host that watches or fails operations hears each one through
// Fails before it is passed on and through Done after, and gets each file
// that opens, of any mode, to wrap in Watch.
class ForwardingPlatform : public Platform {
 public:
  explicit ForwardingPlatform(Platform& inner) : inner_(inner) {}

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
  FolderLock LockGameFolder(const std::string& path) override;

  std::optional<ByteView> EmbeddedData(int number) override;
  Phrasing phrasing() override { return inner_.phrasing(); }
  void Message(std::string_view text_1251) override { inner_.Message(text_1251); }
  void ShowFileError(const FileError& error) override { inner_.ShowFileError(error); }
  void ShowFailure(std::string_view text_1251) override { inner_.ShowFailure(text_1251); }
  bool AcquireSingleInstanceLock(const std::string& name_1251) override;
  bool PrepareWindowing() override;
  // A look that fails nothing: it only names what it sees.
  std::vector<std::string> ProgramsUsingGame(std::string_view game_executable,
                                             const std::vector<std::string>& paths) override {
    return inner_.ProgramsUsingGame(game_executable, paths);
  }

 protected:
  // Every operation that can fail; the messages cannot.
  enum class Operation {
    Exists,
    List,
    OpenRead,
    OpenUpdate,
    Create,
    Delete,
    SetCurrent,
    LockFolder,
    Embedded,
    SingleInstance,
    Windowing,
  };
  // subject: the path, Windows-1251 as the core gives it or, for a host
  // path (a folder listed too), UTF-8; the folder to enter in UTF-8; the lock's name; the number
  // of the embedded data; empty for windowing. True fails the operation as
  // the host reports a failure: false, an open that failed, FileError
  // (AccessDenied) for a create, a delete that does nothing, a folder that
  // cannot be listed (no names from it), a lock the file system refused, no
  // data.
  virtual bool Fails(Operation, const std::string& /*subject*/) { return false; }
  // True: an open that Fails fails as a file another program holds
  // (SharingViolation), and so does a create; otherwise as above.
  virtual bool FailsInUse() const { return false; }
  // After the inner host has done it.
  virtual void Done(Operation, const std::string& /*subject*/) {}
  // Each file that opened or was created, in a ForwardingFile, as the
  // caller is to get it in the mode it was opened in; a wrapper derives
  // from ForwardingFile.
  virtual std::unique_ptr<ForwardingFile> Watch(std::unique_ptr<ForwardingFile> file,
                                                const std::string& /*path*/) {
    return file;
  }

  Platform& inner() { return inner_; }

 private:
  // An open of subject, by whatever name the inner host takes it.
  template <typename Mode, typename OpenInner>
  Opened<Mode> Open(Operation operation, const std::string& subject, OpenInner open);

  Platform& inner_;
};
