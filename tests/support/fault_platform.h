#pragma once

#include <string>
#include <vector>

#include "platform.h"

// Thrown in place of the k-th operation to stand for a killed process:
// nothing of the core catches it, and files close as the system would
// close them.
struct Crash {};

enum class Fault {
  None,
  Fail,        // the k-th operation fails as the host reports a failure
  ShortWrite,  // the k-th write stores half its bytes, then the disk is full
  Crash,       // the process dies before the k-th operation
};

// Wraps a real platform, counts every host operation (file operations
// included) and injects one fault. Messages are recorded, not shown.
class FaultPlatform : public Platform {
 public:
  explicit FaultPlatform(Platform& inner) : inner_(inner) {}

  // k counts from 1; for ShortWrite it counts writes only.
  void Arm(Fault fault, int k);
  int operations() const { return operations_; }
  int writes() const { return writes_; }
  bool fired() const { return fired_; }

  std::vector<std::string> messages;        // Windows-1251 texts
  std::vector<FileError> shown_file_errors;

  bool FileExists(const std::string& path) override;
  bool FileExists(const std::u16string& host_path) override;
  std::unique_ptr<File> OpenSharedRead(const std::string& path) override;
  std::unique_ptr<File> OpenSharedUpdate(const std::string& path) override;
  std::unique_ptr<File> CreateForWriting(const std::string& path) override;
  void DeleteFile(const std::string& path) override;
  void SetCurrentDirectory(const std::u16string& host_folder) override;
  std::optional<ByteView> EmbeddedData(int number) override;
  void Message(std::string_view text_1251) override;
  void ShowFileError(const FileError& error) override;
  bool AcquireSingleInstanceLock(const std::string& name_1251) override;
  std::unique_ptr<FolderLock> LockGameFolder(const std::string& path) override {
    return inner_.LockGameFolder(path);
  }
  void ShowFailure(std::string_view text_1251) override { messages.emplace_back(text_1251); }
  bool PrepareWindowing() override;

  // True when this operation is to fail; throws Crash when it is to die.
  bool Hit();
  // True when this write is to stop short.
  bool HitWrite();

 private:
  Platform& inner_;
  Fault fault_ = Fault::None;
  int k_ = 0;
  int operations_ = 0;
  int writes_ = 0;
  bool fired_ = false;
};
