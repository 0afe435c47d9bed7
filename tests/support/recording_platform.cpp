#include "recording_platform.h"

#include "cp1251.h"

namespace {

class RecordingFile : public File {
 public:
  RecordingFile(std::vector<std::string>& log, std::unique_ptr<File> inner, std::string path)
      : log_(log), inner_(std::move(inner)), path_(std::move(path)) {}

  uint32_t Read(void* buffer, uint32_t n) override {
    Note("read", n);
    return inner_->Read(buffer, n);
  }
  void Write(const void* data, uint32_t n) override {
    Note("write", n);
    inner_->Write(data, n);
  }
  void Seek(uint64_t position) override {
    Note("seek", position);
    inner_->Seek(position);
  }
  uint64_t Length() override {
    log_.push_back("length " + path_);
    return inner_->Length();
  }
  void SetLength(uint64_t length) override {
    Note("set-length", length);
    inner_->SetLength(length);
  }
  void Flush() override {
    log_.push_back("flush " + path_);
    inner_->Flush();
  }
  void Close() override {
    log_.push_back("close " + path_);
    inner_->Close();
  }

 private:
  void Note(const char* operation, uint64_t n) {
    log_.push_back(std::string(operation) + " " + path_ + " " + std::to_string(n));
  }

  std::vector<std::string>& log_;
  std::unique_ptr<File> inner_;
  std::string path_;
};

std::unique_ptr<File> Wrap(std::vector<std::string>& log, std::unique_ptr<File> inner,
                           const std::string& path) {
  if (!inner) return nullptr;
  return std::make_unique<RecordingFile>(log, std::move(inner), path);
}

}  // namespace

std::vector<std::string> RecordingPlatform::Only(const std::string& operation) const {
  std::vector<std::string> lines;
  for (const std::string& line : log)
    if (line.rfind(operation + " ", 0) == 0) lines.push_back(line);
  return lines;
}

bool RecordingPlatform::FileExists(const std::string& path) {
  log.push_back("exists " + path);
  return inner_.FileExists(path);
}

bool RecordingPlatform::FileExists(const std::u16string& host_path) {
  log.push_back("exists " + cp1251::Utf16ToUtf8(host_path));
  return inner_.FileExists(host_path);
}

Opened RecordingPlatform::OpenSharedRead(const std::string& path) {
  log.push_back("open-read " + path);
  Opened opened = inner_.OpenSharedRead(path);
  if (!opened) return opened;
  return Wrap(log, std::move(opened), path);
}

Opened RecordingPlatform::OpenSharedUpdate(const std::string& path) {
  log.push_back("open-update " + path);
  Opened opened = inner_.OpenSharedUpdate(path);
  if (!opened) return opened;
  return Wrap(log, std::move(opened), path);
}

std::unique_ptr<File> RecordingPlatform::CreateForWriting(const std::string& path) {
  log.push_back("create " + path);
  return Wrap(log, inner_.CreateForWriting(path), path);
}

void RecordingPlatform::DeleteFile(const std::string& path) {
  log.push_back("delete " + path);
  inner_.DeleteFile(path);
}

bool RecordingPlatform::SetCurrentDirectory(const std::u16string& host_folder) {
  log.push_back("set-current " + cp1251::Utf16ToUtf8(host_folder));
  return inner_.SetCurrentDirectory(host_folder);
}

std::optional<ByteView> RecordingPlatform::EmbeddedData(int number) {
  log.push_back("embedded " + std::to_string(number));
  return inner_.EmbeddedData(number);
}

void RecordingPlatform::Message(std::string_view text_1251) {
  log.push_back("message " + cp1251::ToUtf8(text_1251));
  inner_.Message(text_1251);
}

void RecordingPlatform::ShowFileError(const FileError& error) {
  log.push_back("file-error " + cp1251::Utf16ToUtf8(error.full_path()));
  inner_.ShowFileError(error);
}

bool RecordingPlatform::AcquireSingleInstanceLock(const std::string& name_1251) {
  return inner_.AcquireSingleInstanceLock(name_1251);
}

bool RecordingPlatform::PrepareWindowing() { return inner_.PrepareWindowing(); }
