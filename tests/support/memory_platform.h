#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cp1251.h"
#include "platform.h"

// A host whose files live in memory, named exactly as the core names them
// (no folders, case-sensitive; a wildcard only in the last part of the
// name an existence test asks for): for runs by the hundred
// thousand, where a real folder would cost more than the code under test.
// A file longer than what was written to it reads zeros past its bytes, so
// setting a large length allocates nothing.
class MemoryPlatform : public Platform {
 public:
  struct Stored {
    std::vector<uint8_t> bytes;
    uint64_t length = 0;  // at least bytes.size()
  };

  void Put(const std::string& path, std::vector<uint8_t> bytes);
  bool Has(const std::string& path) const { return files_.count(path) != 0; }
  const Stored& Get(const std::string& path) const { return *files_.at(path); }
  // Every file by its name, its bytes to its length.
  std::map<std::string, std::vector<uint8_t>> Files() const;

  std::map<int, std::vector<uint8_t>> embedded;
  std::vector<std::string> messages;

  bool FileExists(const std::string& path) override;
  bool FileExists(const std::u16string& host_path) override;
  // Its folders have no rights to refuse a listing.
  bool Listable(const std::string&) override { return true; }
  bool Listable(const std::u16string&) override { return true; }
  Opened<InFile> OpenSharedRead(const std::string& path) override;
  Opened<UpdateFile> OpenSharedUpdate(const std::string& path) override;
  Opened<InFile> OpenSharedRead(const std::u16string& host_path) override {
    return OpenSharedRead(cp1251::FromUtf16(host_path));
  }
  // No folders here.
  std::vector<std::u16string> FolderNames(const std::u16string&, size_t) override { return {}; }
  std::unique_ptr<OutFile> CreateForWriting(const std::string& path) override;
  void DeleteFile(const std::string& path) override { files_.erase(path); }
  bool SetCurrentDirectory(const std::u16string&) override { return true; }
  std::optional<ByteView> EmbeddedData(int number) override;
  void Message(std::string_view text_1251) override { messages.emplace_back(text_1251); }
  void ShowFileError(const FileError&) override {}
  void ShowFailure(std::string_view text_1251) override { messages.emplace_back(text_1251); }
  bool AcquireSingleInstanceLock(const std::string&) override { return true; }
  // No other program sees these files.
  FolderLock LockGameFolder(const std::string&) override { return FolderLock::Holding(nullptr); }
  bool PrepareWindowing() override { return true; }
  std::vector<std::string> ProgramsUsingGame(std::string_view, const std::vector<std::string>&) override {
    return programs_using_game;
  }

  // What ProgramsUsingGame answers: a test's game that runs.
  std::vector<std::string> programs_using_game;

 private:
  // A file of every mode: nothing here refuses an operation.
  std::unique_ptr<UpdateFile> Open(const std::string& path);

  // Shared with open files, so that a file deleted while open stays valid
  // for its holder, as on the real hosts.
  std::map<std::string, std::shared_ptr<Stored>> files_;
};
