/*
 * Keeps a map from exact path to shared file contents and serves opens, creates and existence
 * tests from it. Open hands out a MemoryFile that shares the stored object but has a position of
 * its own, so handles to one path see each other's writes. The length is held apart from the bytes
 * really present, and the difference reads as zeros. Put installs a new object, so handles opened
 * before it go on with the old one.
 */
#include "memory_platform.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstring>

#include "cp1251.h"

namespace {

class MemoryFile : public UpdateFile {
 public:
  explicit MemoryFile(std::shared_ptr<MemoryPlatform::Stored> stored) : stored_(std::move(stored)) {}

  uint32_t Read(void* buffer, uint32_t n) override {
    // With length 10, 4 bytes present, position 2 and n 20, end is 10 and got is 8: 2 bytes are
    // copied and 6 zeroed. At or past the length the read returns 0.
    const uint64_t end = std::min<uint64_t>(stored_->length, position_ + uint64_t(n));
    if (end <= position_) return 0;
    const uint32_t got = uint32_t(end - position_);
    const uint64_t present = std::min<uint64_t>(end, stored_->bytes.size());
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t copied = 0;
    if (present > position_) {
      copied = size_t(present - position_);
      std::memcpy(out, stored_->bytes.data() + position_, copied);
    }
    std::memset(out + copied, 0, got - copied);
    position_ = end;
    return got;
  }
  void Write(const void* data, uint32_t n) override {
    if (n == 0) return;  // as on disk: nothing written, nothing extended
    const uint64_t end = position_ + n;
    if (end > stored_->bytes.size()) stored_->bytes.resize(size_t(end));
    std::memcpy(stored_->bytes.data() + position_, data, n);
    stored_->length = std::max(stored_->length, end);
    position_ = end;
  }
  void Seek(uint64_t position) override { position_ = position; }
  uint64_t Length() override { return stored_->length; }
  void SetLength(uint64_t length) override {
    // Cutting the bytes too keeps old data from reappearing if the file is lengthened again;
    // growing changes only the length.
    if (length < stored_->bytes.size()) stored_->bytes.resize(size_t(length));
    stored_->length = length;
  }
  void Flush() override {}
  void Close() override {}

 private:
  std::shared_ptr<MemoryPlatform::Stored> stored_;
  uint64_t position_ = 0;
};

}  // namespace

void MemoryPlatform::Put(const std::string& path, std::vector<uint8_t> bytes) {
  auto stored = std::make_shared<Stored>();
  stored->length = bytes.size();
  stored->bytes = std::move(bytes);
  files_[path] = std::move(stored);
}

std::map<std::string, std::vector<uint8_t>> MemoryPlatform::Files() const {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& [path, stored] : files_) {
    std::vector<uint8_t>& bytes = files[path] = stored->bytes;
    // Here the zeros past the bytes become real, so a file with a huge length costs that much
    // memory.
    bytes.resize(size_t(stored->length));
  }
  return files;
}

bool MemoryPlatform::FileExists(const std::string& path) {
  if (path.find_first_of("*?") == std::string::npos) return Has(path);
  // A file of the same folder whose own name the pattern matches.
  const size_t name_at = path.rfind('\\') + 1;
  // The folder part must be equal and no further backslash may follow, so a\*.x finds a\b.x but
  // not a\c\b.x.
  for (const auto& [name, stored] : files_)
    if (name.compare(0, name_at, path, 0, name_at) == 0 && name.find('\\', name_at) == std::string::npos &&
        ::fnmatch(path.c_str() + name_at, name.c_str() + name_at, FNM_NOESCAPE) == 0)
      return true;
  return false;
}

bool MemoryPlatform::FileExists(const std::u16string& host_path) {
  return Has(cp1251::FromUtf16(host_path));
}

std::unique_ptr<UpdateFile> MemoryPlatform::Open(const std::string& path) {
  auto it = files_.find(path);
  if (it == files_.end()) return nullptr;
  return std::make_unique<MemoryFile>(it->second);
}

Opened<InFile> MemoryPlatform::OpenSharedRead(const std::string& path) {
  if (std::unique_ptr<UpdateFile> file = Open(path)) return file;
  return FileErrorKind::FileNotFound;
}

Opened<UpdateFile> MemoryPlatform::OpenSharedUpdate(const std::string& path) {
  if (std::unique_ptr<UpdateFile> file = Open(path)) return file;
  return FileErrorKind::FileNotFound;
}

std::unique_ptr<OutFile> MemoryPlatform::CreateForWriting(const std::string& path) {
  Put(path, {});
  return Open(path);
}

std::optional<ByteView> MemoryPlatform::EmbeddedData(int number) {
  auto it = embedded.find(number);
  if (it == embedded.end()) return std::nullopt;
  // The view points into the vector held in embedded, so it lasts only while that entry is
  // unchanged.
  return ByteView{it->second.data(), it->second.size()};
}
