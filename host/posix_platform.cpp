#include "posix_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "cp1251.h"
#include "fnv1a.h"

namespace {

FileErrorKind KindOf(int error) {
  switch (error) {
    case ENOENT: return FileErrorKind::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return FileErrorKind::BadPath;
    case EMFILE:
    case ENFILE: return FileErrorKind::TooManyOpenFiles;
    case EACCES:
    case EPERM: return FileErrorKind::AccessDenied;
    case EROFS: return FileErrorKind::ReadOnlyMedium;
    case EISDIR: return FileErrorKind::NotAFile;
    case ESPIPE:
    case EINVAL: return FileErrorKind::BadSeek;
    case EIO: return FileErrorKind::HardIO;
    case ETXTBSY:
    case EBUSY:
    // Another program's lease on the file, which an open that does not
    // wait meets so.
    case EWOULDBLOCK: return FileErrorKind::SharingViolation;
    case ELOOP: return FileErrorKind::Link;
    case ENXIO: return FileErrorKind::NotAFile;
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
  return cp1251::PathToUtf16(full);
}

}  // namespace

int WriteGathered(int fd, std::span<const ByteView> pieces, WritevCall writev_call) {
  std::vector<iovec> left;
  left.reserve(pieces.size());
  for (const ByteView& piece : pieces)
    if (piece.size > 0) left.push_back({const_cast<uint8_t*>(piece.data), piece.size});
  for (size_t first = 0; first < left.size();) {
    const int count = static_cast<int>(std::min<size_t>(IOV_MAX, left.size() - first));
    ssize_t put = writev_call(fd, &left[first], count);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return -1;
    // A call that stopped short leaves the rest of a piece for the next.
    for (size_t done = size_t(put); done > 0;) {
      const size_t part = std::min(done, left[first].iov_len);
      left[first].iov_base = static_cast<uint8_t*>(left[first].iov_base) + part;
      left[first].iov_len -= part;
      done -= part;
      if (left[first].iov_len == 0) ++first;
    }
  }
  return 0;
}

void LetGoMappedPages(const uint8_t* data, size_t size) {
  const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
  const uintptr_t from = (uintptr_t(data) + page - 1) / page * page;
  const uintptr_t to = (uintptr_t(data) + size) / page * page;
  if (from < to) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

namespace {

// A file of any of the three modes, handed out as the mode it was opened
// in: the descriptor's own access mode is that mode's, or update where the
// host hands out a description it keeps (PosixPlatform::kept_). Each file
// keeps its own position, since the files it hands out of one description
// share the description's.
class PosixFile : public UpdateFile {
 public:
  PosixFile(int fd, std::u16string full_path) : fd_(fd), full_path_(std::move(full_path)) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  uint32_t Read(void* buffer, uint32_t n) override {
    uint32_t done = 0;
    while (done < n) {
      ssize_t got = ::pread(fd_, static_cast<char*>(buffer) + done, n - done, position_);
      if (got < 0) {
        if (errno == EINTR) continue;
        Fail();
      }
      if (got == 0) break;
      done += static_cast<uint32_t>(got);
      position_ += got;
    }
    return done;
  }

  void Write(const void* data, uint32_t n) override {
    uint32_t done = 0;
    while (done < n) {
      ssize_t put = ::pwrite(fd_, static_cast<const char*>(data) + done, n - done, position_);
      if (put < 0) {
        if (errno == EINTR) continue;
        Fail();
      }
      if (put == 0) throw FileError(FileErrorKind::DiskFull, full_path_);
      done += static_cast<uint32_t>(put);
      position_ += put;
    }
  }

  void WriteGather(std::span<const ByteView> pieces) override {
    if (::lseek(fd_, position_, SEEK_SET) < 0) Fail();
    const int error = WriteGathered(fd_, pieces);
    const off_t reached = ::lseek(fd_, 0, SEEK_CUR);
    if (reached >= 0) position_ = reached;
    if (error) {
      if (error < 0) throw FileError(FileErrorKind::DiskFull, full_path_);
      errno = error;
      Fail();
    }
  }

  void Seek(uint64_t position) override {
    if (position > uint64_t(std::numeric_limits<off_t>::max())) {
      errno = EINVAL;
      Fail();
    }
    position_ = static_cast<off_t>(position);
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
  off_t position_ = 0;
};

// Letters compare as Windows compares them in file names: Latin and
// Cyrillic ones without regard to case.
std::u16string Folded(std::string_view utf8) {
  std::u16string text = cp1251::Utf8ToUtf16(utf8);
  for (char16_t& c : text) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0x0410 && c <= 0x042F)) c += 0x20;
    else if (c >= 0x0400 && c <= 0x040F) c += 0x50;
  }
  return text;
}

// The names in folder, "." and ".." left out; none when it does not open.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(dir);
  return names;
}

// The path with each component spelt as its folder spells it, found
// without regard to case as Windows and Wine find names: an exact name
// wins, and a component that is not there stays as given.
std::string AsOnDisk(const std::string& host_path) {
  // Spelt exactly as on the disk, as nearly every path is: one call, not
  // one for each component (the search for the game makes thousands).
  struct stat exact;
  if (::lstat(host_path.c_str(), &exact) == 0) return host_path;
  std::string out;
  size_t at = 0;
  if (!host_path.empty() && host_path[0] == '/') {
    out.push_back('/');
    at = 1;
  }
  while (at <= host_path.size()) {
    size_t slash = host_path.find('/', at);
    if (slash == std::string::npos) slash = host_path.size();
    std::string part = host_path.substr(at, slash - at);
    struct stat st;
    if (!part.empty() && part != "." && part != ".." && ::lstat((out + part).c_str(), &st) != 0) {
      const std::u16string wanted = Folded(part);
      for (const std::string& name : NamesIn(out)) {
        if (Folded(name) == wanted) {
          part = name;
          break;
        }
      }
    }
    out += part;
    if (slash < host_path.size()) out += '/';
    at = slash + 1;
  }
  return out;
}

// Whether the folder that holds host_path can be read; one that is not
// there, or is no folder, is read as empty.
bool FolderListable(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : host_path.substr(0, slash);
  DIR* dir = ::opendir(AsOnDisk(folder).c_str());
  if (dir) {
    ::closedir(dir);
    return true;
  }
  return errno != EACCES && errno != EPERM;
}

// Matches the last path component without regard to case, as the Windows
// host does; wildcards stand only there.
bool AnyEntryMatches(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : host_path.substr(0, slash);
  std::string pattern = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
  if (folder.empty()) folder.push_back('/');
  if (pattern.empty()) return false;
  const std::string folded = cp1251::Utf16ToUtf8(Folded(pattern));
  for (const std::string& name : NamesIn(AsOnDisk(folder)))
    if (::fnmatch(folded.c_str(), cp1251::Utf16ToUtf8(Folded(name)).c_str(), FNM_NOESCAPE) == 0)
      return true;
  return false;
}

// Opened without waiting, so that a pipe or a device in a file's place
// never hangs the open, and kept only when it is a regular file, which
// then behaves as if opened plainly. Fails with ENXIO for anything else.
int OpenRegular(const std::string& host_path, int flags, mode_t mode = 0) {
  int fd = ::open(host_path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = ENXIO;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Why a file that is there did not open, as the core is told it.
FileErrorKind WhyNotOpened(int error, const std::string& host, int flags) {
  // The player's own file without its write bit: read-only, not another
  // user's, and the player can mend it.
  struct stat st;
  if (error == EACCES && (flags & O_ACCMODE) != O_RDONLY && ::stat(host.c_str(), &st) == 0 &&
      st.st_uid == ::geteuid() && !(st.st_mode & S_IWUSR))
    return FileErrorKind::ReadOnlyFile;
  return KindOf(error);
}

std::string SlashedUtf8(std::u16string_view text) {
  std::string out = cp1251::Utf16ToUtf8(text);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

}  // namespace

// An open file description that the host keeps: the folder lock's, a
// lease's. While it is kept, every file of it that the host hands out is
// a descriptor of this description, not an open of its own: an open of
// the file would break the lease the host holds on it.
struct PosixPlatform::KeptDescription {
  KeptDescription(int fd, FileId file) : fd(fd), id(file) {}
  KeptDescription(const KeptDescription&) = delete;
  KeptDescription& operator=(const KeptDescription&) = delete;
  ~KeptDescription() { ::close(fd); }
  const int fd;
  const FileId id;  // its key in kept_
};

namespace {

// The byte the folder lock takes, of type F_WRLCK or F_UNLCK.
struct flock FolderLockRange(short type) {
  struct flock range{};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(kFolderLockOffset);
  range.l_len = 1;
  return range;
}

// An open file description's lock, not a process's: the core opens and
// closes the same archive all the time, and closing any descriptor of a
// file drops the process's classic record locks on it. Wine's server
// takes classic ones for a Windows program's LockFileEx, and the two kinds
// exclude each other. Let go of when its last copy goes, whoever else
// keeps the description.
template <typename Description>
class FileRangeLock {
 public:
  explicit FileRangeLock(std::shared_ptr<Description> description) : description_(std::move(description)) {}
  FileRangeLock(const FileRangeLock&) = delete;
  FileRangeLock& operator=(const FileRangeLock&) = delete;
  ~FileRangeLock() {
    struct flock range = FolderLockRange(F_UNLCK);
    ::fcntl(description_->fd, F_OFD_SETLK, &range);
  }

 private:
  std::shared_ptr<Description> description_;
};

// A write lease, let go of when its last copy goes.
template <typename Description>
class HeldLease {
 public:
  explicit HeldLease(std::shared_ptr<Description> description) : description_(std::move(description)) {}
  HeldLease(const HeldLease&) = delete;
  HeldLease& operator=(const HeldLease&) = delete;
  ~HeldLease() { ::fcntl(description_->fd, F_SETLEASE, F_UNLCK); }

 private:
  std::shared_ptr<Description> description_;
};

}  // namespace

// The folder lock on a file, and which file it is.
struct PosixPlatform::LockedFile {
  LockedFile(FileId file, std::shared_ptr<KeptDescription> kept) : id(file), lock(std::move(kept)) {}
  const FileId id;
  const FileRangeLock<KeptDescription> lock;
};

PosixPlatform::PosixPlatform(std::map<int, ByteView> embedded, Phrasing phrasing)
    : embedded_(std::move(embedded)), phrasing_(phrasing) {}

PosixPlatform::~PosixPlatform() {
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

std::string PosixPlatform::HostPath(const std::string& path_1251) {
  return SlashedUtf8(cp1251::ToUtf16(path_1251));
}

std::string PosixPlatform::HostPathOnDisk(const std::string& path_1251) {
  return AsOnDisk(HostPath(path_1251));
}

bool PosixPlatform::FileExists(const std::string& path) { return AnyEntryMatches(HostPath(path)); }

bool PosixPlatform::FileExists(const std::u16string& host_path) {
  return AnyEntryMatches(SlashedUtf8(host_path));
}

std::shared_ptr<PosixPlatform::KeptDescription> PosixPlatform::KeptFor(const std::string& host) {
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return nullptr;
  auto it = kept_.find({st.st_dev, st.st_ino});
  return it == kept_.end() ? nullptr : it->second.lock();
}

std::shared_ptr<PosixPlatform::KeptDescription> PosixPlatform::Keep(const std::string& host, int& error) {
  if (std::shared_ptr<KeptDescription> kept = KeptFor(host)) return kept;
  const int fd = OpenRegular(host, O_RDWR);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    error = errno;
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  auto kept = std::make_shared<KeptDescription>(fd, FileId{st.st_dev, st.st_ino});
  kept_[kept->id] = kept;
  return kept;
}

template <typename Mode>
Opened<Mode> PosixPlatform::OpenExisting(const std::string& host_path, int flags) {
  const std::string host = AsOnDisk(host_path);
  int fd = -1;
  if (std::shared_ptr<KeptDescription> kept = KeptFor(host)) {
    fd = ::fcntl(kept->fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return KindOf(errno);
  } else {
    fd = OpenRegular(host, flags);
    if (fd < 0) return WhyNotOpened(errno, host, flags);
  }
  return std::make_unique<PosixFile>(fd, FullPath(host));
}

bool PosixPlatform::Listable(const std::string& path) { return FolderListable(HostPath(path)); }

bool PosixPlatform::Listable(const std::u16string& host_path) {
  return FolderListable(SlashedUtf8(host_path));
}

Opened<InFile> PosixPlatform::OpenSharedRead(const std::string& path) {
  return OpenExisting<InFile>(HostPath(path), O_RDONLY);
}

Opened<UpdateFile> PosixPlatform::OpenSharedUpdate(const std::string& path) {
  return OpenExisting<UpdateFile>(HostPath(path), O_RDWR);
}

Opened<InFile> PosixPlatform::OpenSharedRead(const std::u16string& host_path) {
  return OpenExisting<InFile>(SlashedUtf8(host_path), O_RDONLY);
}

std::vector<std::u16string> PosixPlatform::FolderNames(const std::u16string& host_folder, size_t most) {
  std::vector<std::u16string> names;
  const std::string folder = AsOnDisk(SlashedUtf8(host_folder));
  DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
  if (!dir) return names;
  while (names.size() < most) {
    const dirent* entry = ::readdir(dir);
    if (!entry) break;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.push_back(cp1251::PathToUtf16(name));
  }
  ::closedir(dir);
  return names;
}

PosixPlatform::WriteLease PosixPlatform::LeaseForWriting(const std::string& path) {
  // The kernel tells a lease's holder that another program wants the file
  // with SIGIO, which would end the process; the other program waits all
  // the same until the lease goes, or until the kernel's lease-break-time
  // has passed.
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGIO, &ignore, nullptr);
  int error = 0;
  std::shared_ptr<KeptDescription> kept = Keep(AsOnDisk(HostPath(path)), error);
  if (!kept) return {WriteLease::State::NotOpened, error, nullptr};
  if (::fcntl(kept->fd, F_SETLEASE, F_WRLCK) != 0) {
    error = errno;
    return {error == EAGAIN ? WriteLease::State::Refused : WriteLease::State::Unavailable, error, nullptr};
  }
  return {WriteLease::State::Held, 0, std::make_shared<HeldLease<KeptDescription>>(std::move(kept))};
}

namespace {

// A name made or removed is on the disk only once its folder is flushed:
// the backup an install relies on must not vanish in a power cut, and the
// one a remove has used up must not come back. A folder that does not open
// for it (this user may write it but not list it) or that its file system
// does not flush stands as the file system keeps it, the file's own flush
// still to come; a flush that the disk fails is an error: its errno, 0
// otherwise.
int FlushFolderOf(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : host_path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error != 0 && DiskFailed(KindOf(error)) ? error : 0;
}

}  // namespace

// Never through a link: a link planted at a backup's name would have the
// install overwrite whatever it points at, outside the game folder. A file
// it cannot make whole it takes back.
std::unique_ptr<OutFile> PosixPlatform::CreateForWriting(const std::string& path) {
  std::string host = AsOnDisk(HostPath(path));
  int fd = OpenRegular(host, O_WRONLY | O_CREAT | O_NOFOLLOW, 0644);
  if (fd < 0) throw FileError(KindOf(errno), FullPath(host));
  std::unique_ptr<PosixFile> file;
  try {
    file = std::make_unique<PosixFile>(fd, FullPath(host));
  } catch (...) {
    // Memory that ran out: the descriptor is closed; the caller deletes
    // what a failure that is no file error may have left.
    ::close(fd);
    throw;
  }
  try {
    file->SetLength(0);
    if (const int error = FlushFolderOf(host)) throw FileError(KindOf(error), FullPath(host));
  } catch (...) {
    file.reset();
    ::unlink(host.c_str());
    throw;
  }
  return file;
}

void PosixPlatform::DeleteFile(const std::string& path) {
  const std::string host = AsOnDisk(HostPath(path));
  if (::unlink(host.c_str()) == 0) FlushFolderOf(host);
}

bool PosixPlatform::SetCurrentDirectory(const std::u16string& host_folder) {
  std::string folder = AsOnDisk(SlashedUtf8(host_folder));
  return ::chdir(folder.empty() ? "/" : folder.c_str()) == 0;
}

std::optional<ByteView> PosixPlatform::EmbeddedData(int number) {
  auto it = embedded_.find(number);
  if (it == embedded_.end()) return std::nullopt;
  return it->second;
}

// Through std::cerr, so that a caller may take what is said elsewhere; a
// line ends as a terminal ends it.
void PosixPlatform::Message(std::string_view text_1251) {
  std::string text = cp1251::ToUtf8(text_1251);
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  std::cerr << text << std::endl;
}

void PosixPlatform::ShowFileError(const FileError& error) {
  std::cerr << cp1251::Shown(cp1251::Utf16ToUtf8(error.Message())) << std::endl;
}

void PosixPlatform::ShowFailure(std::string_view text_1251) { Message(text_1251); }

// A lock file of this user's, named after a hash of the lock's name, in
// the user's runtime folder where there is one; the lock dies with the
// process, as a mutex does. One that cannot be taken turns the run away.
bool PosixPlatform::AcquireSingleInstanceLock(const std::string& name_1251) {
  const uint32_t hash = Fnv1a(name_1251);
  const char* folder = std::getenv("XDG_RUNTIME_DIR");
  if (!folder || !*folder) folder = std::getenv("TMPDIR");
  if (!folder || !*folder) folder = "/tmp";
  const uid_t user = ::geteuid();
  char path[PATH_MAX];
  std::snprintf(path, sizeof path, "%s/vlmskf-rus-%u-%08x.lock", folder, unsigned(user), hash);
  int fd = OpenRegular(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_uid != user || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  lock_fd_ = fd;
  return true;
}

FolderLock PosixPlatform::LockGameFolder(const std::string& path) {
  int error = 0;
  std::shared_ptr<KeptDescription> kept = Keep(AsOnDisk(HostPath(path)), error);
  // Another program's lease: one of ours at work in this folder.
  if (!kept) return error == EWOULDBLOCK ? FolderLock::State::HeldElsewhere : FolderLock::State::NothingToHold;
  const FileId id = kept->id;
  if (std::optional<FolderLock> again = folder_locks_.Again([&](const LockedFile& held) { return held.id == id; }))
    return std::move(*again);
  struct flock range = FolderLockRange(F_WRLCK);
  if (::fcntl(kept->fd, F_OFD_SETLK, &range) != 0) {
    error = errno;
    if (error == EAGAIN || error == EACCES) return FolderLock::State::HeldElsewhere;
    return {FolderLock::State::Refused, error};
  }
  return folder_locks_.Hold(std::make_shared<LockedFile>(id, std::move(kept)));
}

bool PosixPlatform::PrepareWindowing() { return true; }
