#include "output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

std::optional<OutputFile::Identity> OutputFile::IdentityOf(const std::string& host_path) {
  struct stat st;
  if (::stat(host_path.c_str(), &st) != 0) return std::nullopt;
  return Identity{st.st_dev, st.st_ino};
}

OutputFile::OutputFile(std::string path, bool replace, const std::vector<Identity>& kept)
    : path_(std::move(path)), replace_(replace) {
  struct stat st;
  if (::lstat(path_.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) refusal_ = Refusal::Link;
    else if (!S_ISREG(st.st_mode)) refusal_ = Refusal::NotAFile;
    else if (std::find(kept.begin(), kept.end(), Identity{st.st_dev, st.st_ino}) != kept.end())
      refusal_ = Refusal::Kept;
    else if (!replace_) refusal_ = Refusal::Exists;
    if (refusal_ != Refusal::None) return;
  }
  // Beside the named file, so that the rename stays on its file system; a
  // name of its own, made afresh, so that it never opens anything there was.
  const size_t slash = path_.rfind('/');
  std::string pattern = path_.substr(0, slash + 1) + "." + path_.substr(slash + 1) + ".XXXXXX";
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) {
    refusal_ = Refusal::CannotCreate;
    return;
  }
  temporary_ = pattern;
  // The permissions a file created plainly would get.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool OutputFile::Write(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

bool OutputFile::Commit() {
  const bool whole = ::fsync(fd_) == 0;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!whole || !closed) return false;
  // Without leave to replace, a file that came to the name meanwhile stays.
  const unsigned flags = replace_ ? 0 : RENAME_NOREPLACE;
  if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path_.c_str(), flags) != 0) {
    if (errno == EEXIST) refusal_ = Refusal::Exists;
    return false;
  }
  temporary_.clear();
  return true;
}
