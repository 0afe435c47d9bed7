#pragma once

#include <string>
#include <vector>

#include "platform.h"

// Passes every call on to another platform and writes down what was asked,
// one line per host operation ("exists PATH", "open-read PATH",
// "read PATH 20", "write PATH 1748", "set-length PATH 4096", ...), so that
// a test can tell what a run looked at and touched, and in which order.
class RecordingPlatform : public Platform {
 public:
  explicit RecordingPlatform(Platform& inner) : inner_(inner) {}

  std::vector<std::string> log;

  // The lines that begin with this operation's name.
  std::vector<std::string> Only(const std::string& operation) const;

  bool FileExists(const std::string& path) override;
  bool FileExists(const std::u16string& host_path) override;
  Opened OpenSharedRead(const std::string& path) override;
  Opened OpenSharedUpdate(const std::string& path) override;
  std::unique_ptr<File> CreateForWriting(const std::string& path) override;
  void DeleteFile(const std::string& path) override;
  bool SetCurrentDirectory(const std::u16string& host_folder) override;
  std::optional<ByteView> EmbeddedData(int number) override;
  void Message(std::string_view text_1251) override;
  void ShowFileError(const FileError& error) override;
  bool AcquireSingleInstanceLock(const std::string& name_1251) override;
  // Passed on unrecorded: it neither reads nor changes a file.
  std::unique_ptr<FolderLock> LockGameFolder(const std::string& path) override {
    return inner_.LockGameFolder(path);
  }
  void ShowFailure(std::string_view text_1251) override { inner_.ShowFailure(text_1251); }
  bool PrepareWindowing() override;

 private:
  Platform& inner_;
};
