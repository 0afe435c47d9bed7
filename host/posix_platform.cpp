#include "posix_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "cp1251.h"

namespace {

FileErrorKind KindOf(int error) {
  switch (error) {
    case ENOENT: return FileErrorKind::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return FileErrorKind::BadPath;
    case EMFILE:
    case ENFILE: return FileErrorKind::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return FileErrorKind::AccessDenied;
    case ESPIPE:
    case EINVAL: return FileErrorKind::BadSeek;
    case EIO: return FileErrorKind::HardIO;
    case ETXTBSY:
    case EBUSY: return FileErrorKind::SharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FileErrorKind::DiskFull;
    default: return FileErrorKind::Generic;
  }
}

std::u16string FullPath(const std::string& host_path) {
  std::string full = host_path;
  if (full.empty() || full[0] != '/') {
    // The catalogue's paths start with ".", which a full path does not show.
    std::string_view relative = host_path;
    if (relative.substr(0, 2) == "./") relative.remove_prefix(2);
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) full = std::string(cwd) + "/" + std::string(relative);
  }
  return cp1251::Utf8ToUtf16(full);
}

class PosixFile : public File {
 public:
  PosixFile(int fd, std::u16string full_path) : fd_(fd), full_path_(std::move(full_path)) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  uint32_t Read(void* buffer, uint32_t n) override {
    uint32_t done = 0;
    while (done < n) {
      ssize_t got = ::read(fd_, static_cast<char*>(buffer) + done, n - done);
      if (got < 0) {
        if (errno == EINTR) continue;
        Fail();
      }
      if (got == 0) break;
      done += static_cast<uint32_t>(got);
    }
    return done;
  }

  void Write(const void* data, uint32_t n) override {
    uint32_t done = 0;
    while (done < n) {
      ssize_t put = ::write(fd_, static_cast<const char*>(data) + done, n - done);
      if (put < 0) {
        if (errno == EINTR) continue;
        Fail();
      }
      if (put == 0) throw FileError(FileErrorKind::DiskFull, full_path_);
      done += static_cast<uint32_t>(put);
    }
  }

  void Seek(uint64_t position) override {
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) Fail();
  }

  uint64_t Length() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) Fail();
    return static_cast<uint64_t>(st.st_size);
  }

  void SetLength(uint64_t length) override {
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) Fail();
  }

  void Flush() override {
    if (::fsync(fd_) != 0 && errno != EINVAL) Fail();
  }

  void Close() override {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail();
  }

 private:
  [[noreturn]] void Fail() { throw FileError(KindOf(errno), full_path_); }

  int fd_;
  std::u16string full_path_;
};

// Matches the last path component without regard to case, as the Windows
// host does; wildcards stand only there.
bool AnyEntryMatches(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : host_path.substr(0, slash);
  std::string pattern = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
  if (folder.empty()) folder = "/";
  if (pattern.empty()) return false;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_NOESCAPE) == 0) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

std::unique_ptr<File> OpenExisting(const std::string& path_1251, int flags) {
  std::string host = PosixPlatform::HostPath(path_1251);
  int fd = ::open(host.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd, FullPath(host));
}

std::string SlashedUtf8(std::u16string_view text) {
  std::string out = cp1251::Utf16ToUtf8(text);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

}  // namespace

PosixPlatform::PosixPlatform(std::map<int, ByteView> embedded) : embedded_(std::move(embedded)) {}

PosixPlatform::~PosixPlatform() {
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

std::string PosixPlatform::HostPath(const std::string& path_1251) {
  return SlashedUtf8(cp1251::ToUtf16(path_1251));
}

bool PosixPlatform::FileExists(const std::string& path) { return AnyEntryMatches(HostPath(path)); }

bool PosixPlatform::FileExists(const std::u16string& host_path) {
  return AnyEntryMatches(SlashedUtf8(host_path));
}

std::unique_ptr<File> PosixPlatform::OpenSharedRead(const std::string& path) {
  return OpenExisting(path, O_RDONLY);
}

std::unique_ptr<File> PosixPlatform::OpenSharedUpdate(const std::string& path) {
  return OpenExisting(path, O_RDWR);
}

std::unique_ptr<File> PosixPlatform::CreateForWriting(const std::string& path) {
  std::string host = HostPath(path);
  int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw FileError(KindOf(errno), FullPath(host));
  return std::make_unique<PosixFile>(fd, FullPath(host));
}

void PosixPlatform::DeleteFile(const std::string& path) { ::unlink(HostPath(path).c_str()); }

void PosixPlatform::SetCurrentDirectory(const std::u16string& host_folder) {
  std::string folder = SlashedUtf8(host_folder);
  // Not examined: later relative paths then work where the process is.
  [[maybe_unused]] int ignored = ::chdir(folder.empty() ? "/" : folder.c_str());
}

std::optional<ByteView> PosixPlatform::EmbeddedData(int number) {
  auto it = embedded_.find(number);
  if (it == embedded_.end()) return std::nullopt;
  return it->second;
}

void PosixPlatform::Message(std::string_view text_1251) {
  std::fprintf(stderr, "%s\n", cp1251::ToUtf8(text_1251).c_str());
}

void PosixPlatform::ShowFileError(const FileError& error) {
  std::fprintf(stderr, "%s\n", cp1251::Utf16ToUtf8(error.Message()).c_str());
}

bool PosixPlatform::AcquireSingleInstanceLock(const std::string& name_1251) {
  // A lock file named after a hash of the lock's name; the lock dies with
  // the process, as a mutex does.
  uint32_t hash = 2166136261u;
  for (unsigned char c : name_1251) hash = (hash ^ c) * 16777619u;
  const char* tmp = std::getenv("TMPDIR");
  char path[PATH_MAX];
  std::snprintf(path, sizeof path, "%s/vlmskf-rus-%08x.lock", tmp && *tmp ? tmp : "/tmp", hash);
  int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  lock_fd_ = fd;
  return true;
}

bool PosixPlatform::PrepareWindowing() { return true; }
