#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// A file the player names for a command to write, made so that a slip of
// the hand never costs the game a file: written whole beside its name
// first, then put in its place, and never through a link, into anything
// but a regular file, or over a file the command is told to keep.
class OutputFile {
 public:
  // Why a file may not be written where it was named.
  enum class Refusal { None, Link, NotAFile, Exists, Kept, CannotCreate };

  // A file's device and inode, which name it whatever path leads to it.
  using Identity = std::pair<dev_t, ino_t>;
  // The identity of the file at host_path, if there is one.
  static std::optional<Identity> IdentityOf(const std::string& host_path);

  // path: the full host path named. replace: an existing regular file may
  // be replaced. kept: files that are never written over, whatever path
  // names them.
  OutputFile(std::string path, bool replace, const std::vector<Identity>& kept);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // A file not committed is taken back; the named path stays as it was.
  ~OutputFile();

  Refusal refusal() const { return refusal_; }

  // False when the disk refused; the named path is untouched either way.
  bool Write(const char* data, size_t size);
  // Puts the whole file in the named place: false (with Exists when a file
  // came there meanwhile and may not be replaced) leaves the place as it was.
  bool Commit();

 private:
  std::string path_;
  bool replace_;
  Refusal refusal_ = Refusal::None;
  std::string temporary_;
  int fd_ = -1;
};
