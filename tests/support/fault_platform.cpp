#include "fault_platform.h"

#include "cp1251.h"

namespace {

class FaultFile : public File {
 public:
  FaultFile(FaultPlatform& platform, std::unique_ptr<File> inner, std::u16string name)
      : platform_(platform), inner_(std::move(inner)), name_(std::move(name)) {}

  uint32_t Read(void* buffer, uint32_t n) override {
    Check();
    return inner_->Read(buffer, n);
  }
  void Write(const void* data, uint32_t n) override {
    Check();
    if (platform_.HitWrite()) {
      inner_->Write(data, n / 2);
      throw FileError(FileErrorKind::DiskFull, name_);
    }
    inner_->Write(data, n);
  }
  void Seek(uint64_t position) override {
    Check();
    inner_->Seek(position);
  }
  uint64_t Length() override {
    Check();
    return inner_->Length();
  }
  void SetLength(uint64_t length) override {
    Check();
    inner_->SetLength(length);
  }
  void Flush() override {
    Check();
    inner_->Flush();
  }
  void Close() override {
    Check();
    inner_->Close();
  }

 private:
  void Check() {
    if (platform_.Hit()) throw FileError(FileErrorKind::HardIO, name_);
  }

  FaultPlatform& platform_;
  std::unique_ptr<File> inner_;
  std::u16string name_;
};

std::unique_ptr<File> Wrap(FaultPlatform& platform, std::unique_ptr<File> inner,
                           const std::string& path) {
  if (!inner) return nullptr;
  return std::make_unique<FaultFile>(platform, std::move(inner), cp1251::ToUtf16(path));
}

}  // namespace

void FaultPlatform::Arm(Fault fault, int k) {
  fault_ = fault;
  k_ = k;
  operations_ = 0;
  writes_ = 0;
  fired_ = false;
}

bool FaultPlatform::Hit() {
  ++operations_;
  if (operations_ != k_ || (fault_ != Fault::Fail && fault_ != Fault::Crash)) return false;
  fired_ = true;
  if (fault_ == Fault::Crash) throw Crash{};
  return true;
}

bool FaultPlatform::HitWrite() {
  ++writes_;
  if (fault_ != Fault::ShortWrite || writes_ != k_) return false;
  fired_ = true;
  return true;
}

bool FaultPlatform::FileExists(const std::string& path) {
  return !Hit() && inner_.FileExists(path);
}

bool FaultPlatform::FileExists(const std::u16string& host_path) {
  return !Hit() && inner_.FileExists(host_path);
}

std::unique_ptr<File> FaultPlatform::OpenSharedRead(const std::string& path) {
  if (Hit()) return nullptr;
  return Wrap(*this, inner_.OpenSharedRead(path), path);
}

std::unique_ptr<File> FaultPlatform::OpenSharedUpdate(const std::string& path) {
  if (Hit()) return nullptr;
  return Wrap(*this, inner_.OpenSharedUpdate(path), path);
}

std::unique_ptr<File> FaultPlatform::CreateForWriting(const std::string& path) {
  if (Hit()) throw FileError(FileErrorKind::AccessDenied, cp1251::ToUtf16(path));
  return Wrap(*this, inner_.CreateForWriting(path), path);
}

void FaultPlatform::DeleteFile(const std::string& path) {
  if (!Hit()) inner_.DeleteFile(path);
}

void FaultPlatform::SetCurrentDirectory(const std::u16string& host_folder) {
  if (!Hit()) inner_.SetCurrentDirectory(host_folder);
}

std::optional<ByteView> FaultPlatform::EmbeddedData(int number) {
  if (Hit()) return std::nullopt;
  return inner_.EmbeddedData(number);
}

void FaultPlatform::Message(std::string_view text_1251) { messages.emplace_back(text_1251); }

void FaultPlatform::ShowFileError(const FileError& error) { shown_file_errors.push_back(error); }

bool FaultPlatform::AcquireSingleInstanceLock(const std::string& name_1251) {
  return inner_.AcquireSingleInstanceLock(name_1251);
}

bool FaultPlatform::PrepareWindowing() { return inner_.PrepareWindowing(); }
