// The contract's host: the POSIX one, as vlmskf-rus runs it.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include <array>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "contract_host.h"
#include "cp1251.h"
#include "posix_platform.h"

namespace {

std::vector<std::u16string> folders_flushed;
bool folder_flushes_fail = false;

}  // namespace

// Every fsync of this program, the host's among them, comes here first:
// a folder's is written down, and each then goes to the kernel.
extern "C" int fsync(int fd) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    char path[PATH_MAX];
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
    if (length > 0) folders_flushed.push_back(cp1251::Utf8ToUtf16(std::string(path, size_t(length))));
    if (folder_flushes_fail) {
      errno = EIO;
      return -1;
    }
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace contract {

namespace {

std::string Slashed(const std::string& name) { return PosixPlatform::HostPath(name); }

void Put(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace

std::unique_ptr<Platform> NewPlatform() { return std::make_unique<PosixPlatform>(); }

std::u16string FullPath(const std::string& name) {
  // A name built on UnixFiles already starts at the root; any other gets the current directory in
  // front, so "data" in /tmp/x becomes /tmp/x/data.
  if (name.rfind('/', 0) == 0) return cp1251::Utf8ToUtf16(Slashed(name));
  char cwd[PATH_MAX];
  return cp1251::Utf8ToUtf16(std::string(getcwd(cwd, sizeof cwd)) + "/" + Slashed(name));
}

bool OthersMayOpen(const std::string& name) {
  // Without O_CREAT a missing file fails to open instead of being made.
  int fd = ::open(Slashed(name).c_str(), O_RDWR | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool KeepsOthersOut() { return false; }

// Made once per run and removed at its end.
struct UnixFolder {
  UnixFolder() {
    // Both folders must exist before the files, because ofstream makes none.
    std::filesystem::create_directories(root / "game");
    std::filesystem::create_directories(root / "elsewhere");
    ::mkfifo((root / "game/pipe.pac").c_str(), 0644);
    Put(root / "game/target.pac", "precious");
    Put(root / "elsewhere/precious.txt", "precious");
    ::symlink("target.pac", (root / "game/near.jbak").c_str());
    ::symlink("target.pac", (root / "game/doomed.jbak").c_str());
    ::symlink((root / "elsewhere/precious.txt").c_str(), (root / "game/far.jbak").c_str());
  }
  ~UnixFolder() {
    std::error_code ignored;
    // The error_code form reports a failed removal without throwing out of the destructor.
    std::filesystem::remove_all(root, ignored);
  }
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("vlm-unix-files-" + std::to_string(getpid()));
};

std::string UnixFiles() {
  // Built on the first call and shared by every later one, so a link that one test deletes stays
  // gone for the rest of the run.
  static const UnixFolder folder;
  return (folder.root / "game").string() + "\\";
}

// A folder of mode 333 opens for nobody but root, which reads every folder
// through two capabilities: the run goes without them meanwhile.
std::shared_ptr<void> FailFolderFlushes(FolderFlush how, const std::string& folder) {
  if (how == FolderFlush::DiskFails) {
    folder_flushes_fail = true;
    return std::make_shared<Undo>([] { folder_flushes_fail = false; });
  }
  const std::string host = Slashed(folder);
  struct stat st;
  if (::stat(host.c_str(), &st) != 0 || ::chmod(host.c_str(), 0333) != 0) return nullptr;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct caps[2];
  if (::syscall(SYS_capget, &header, caps) != 0) return nullptr;
  auto held = std::make_shared<Undo>([host, mode = st.st_mode & 07777, header, saved = std::to_array(caps)]() mutable {
    ::syscall(SYS_capset, &header, saved.data());
    ::chmod(host.c_str(), mode);
  });
  caps[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH);
  if (::syscall(SYS_capset, &header, caps) != 0) return nullptr;
  // Only a folder that keeps out an open such as the host's counts.
  const int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return held;
  ::close(fd);
  return nullptr;
}

std::optional<std::vector<std::u16string>> FoldersFlushed() {
  // An empty list is still a value, unlike nullopt, so the flush test runs here even before a
  // folder is flushed.
  return std::exchange(folders_flushed, {});
}

}  // namespace contract
