// The least an install can do, as the benchmark's yardstick: for each
// archive the install patches, the same reads, writes and flushes in the
// same order, and nothing else. It reads the table; creates the backup and
// flushes its folder, as the POSIX host does so that the new name survives
// a power cut; writes the backup with both headers and its trailer (the
// tag and the SHA-256 of all before the digest) and flushes it; appends the
// set's data and flushes it; then writes the patched table and flushes it.
// An install that succeeds deletes nothing, so there is no other folder
// flush. It takes the numbers stored in the set as they are, without
// looking at any name, and leaves a backup that our remove accepts.
//
// It holds the set as our install does, mapped as an executable's image
// holds it, and no more of it at once: it reads the replacements' heads
// first (the backup holds the patched table before any data goes out),
// letting the pages it read go every 1 MiB; then it writes the data, files
// under 1 MiB together in one call of up to 1 MiB and each larger one by
// itself, straight from the mapping, and lets each call's pages go. One
// call for all of the data would hold the whole set in memory at once, and
// on a large translation take longer for it than ours: no lower bound.
//
//   limit_install GAME_FOLDER SETS_DIR
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "backup_file.h"
#include "le.h"
#include "mapped_sets.h"
#include "sha256.h"

namespace {

constexpr uint32_t kHead = 20;
constexpr uint32_t kRecord = 288;
constexpr uint32_t kReplacementHead = 272;

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

class Fd {
 public:
  Fd(const std::string& path, int flags) : path_(path), fd_(open(path.c_str(), flags | O_CLOEXEC, 0644)) {
    if (fd_ < 0) Fail("cannot open " + path);
  }
  ~Fd() { close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  void ReadAll(uint8_t* to, size_t size) {
    for (size_t done = 0; done < size;) {
      ssize_t got = read(fd_, to + done, size - done);
      if (got <= 0) Fail("cannot read " + path_);
      done += size_t(got);
    }
  }
  // Every piece at `at` onward, IOV_MAX pieces per call.
  void WriteAt(std::vector<iovec> pieces, uint64_t at) {
    for (size_t first = 0; first < pieces.size();) {
      const int count = static_cast<int>(std::min<size_t>(IOV_MAX, pieces.size() - first));
      ssize_t put = pwritev(fd_, &pieces[first], count, off_t(at));
      if (put < 0) Fail("cannot write " + path_);
      at += uint64_t(put);
      // A short write leaves the rest of a piece for the next call.
      for (size_t left = size_t(put); left > 0 && first < pieces.size();) {
        size_t part = std::min(left, pieces[first].iov_len);
        pieces[first].iov_base = static_cast<uint8_t*>(pieces[first].iov_base) + part;
        pieces[first].iov_len -= part;
        left -= part;
        if (pieces[first].iov_len == 0) ++first;
      }
      while (first < pieces.size() && pieces[first].iov_len == 0) ++first;
    }
  }
  void Flush() {
    if (fsync(fd_) != 0) Fail("cannot flush " + path_);
  }
  uint64_t Length() {
    struct stat st{};
    if (fstat(fd_, &st) != 0) Fail("cannot stat " + path_);
    return uint64_t(st.st_size);
  }

 private:
  std::string path_;
  int fd_;
};

// The folder of a name just made, as the POSIX host flushes it.
void FlushFolderOf(const std::string& path) {
  const std::string folder = path.substr(0, path.rfind('/'));
  Fd(folder, O_RDONLY | O_DIRECTORY).Flush();
}

iovec Piece(const void* data, size_t size) { return {const_cast<void*>(data), size}; }

void LetGo(ByteView set, const void* from, const void* to) {
  const uint8_t* begin = static_cast<const uint8_t*>(from);
  if (set.let_go && begin < to) set.let_go(begin, size_t(static_cast<const uint8_t*>(to) - begin));
}

// The set's data at `at` onward, as our install appends them.
void Append(Fd& archive, ByteView set, const std::vector<iovec>& data, uint64_t at) {
  std::vector<iovec> gathered;
  size_t gathered_size = 0;
  auto write = [&](const std::vector<iovec>& pieces, size_t size) {
    if (pieces.empty()) return;
    archive.WriteAt(pieces, at);
    at += size;
    LetGo(set, pieces.front().iov_base,
          static_cast<const uint8_t*>(pieces.back().iov_base) + pieces.back().iov_len);
  };
  for (const iovec& piece : data) {
    if (gathered_size + piece.iov_len > kPieceSize) {
      write(gathered, gathered_size);
      gathered.clear();
      gathered_size = 0;
    }
    if (piece.iov_len >= kPieceSize) {
      write({piece}, piece.iov_len);
      continue;
    }
    gathered.push_back(piece);
    gathered_size += piece.iov_len;
  }
  write(gathered, gathered_size);
}

void Patch(const std::string& archive_path, ByteView set) {
  Fd archive(archive_path, O_RDWR);
  const uint64_t file_length = archive.Length();
  std::vector<uint8_t> header(kHead);
  archive.ReadAll(header.data(), kHead);
  const uint32_t count = LoadLE32(header.data() + 12);
  const uint32_t header_size = kHead + kRecord * count;
  header.resize(header_size);
  archive.ReadAll(header.data() + kHead, header_size - kHead);

  const std::string backup_path = archive_path + ".jbak";
  Fd backup(backup_path, O_WRONLY | O_CREAT | O_TRUNC);
  FlushFolderOf(backup_path);
  uint8_t lengths[8];
  StoreLE32(lengths, static_cast<uint32_t>(file_length));
  StoreLE32(lengths + 4, header_size);
  backup.WriteAt({Piece(lengths, 8), Piece(header.data(), header_size)}, 0);
  Sha256 sum;
  sum.Update(lengths, 8);
  sum.Update(header.data(), header_size);

  std::vector<iovec> data;
  uint32_t next = static_cast<uint32_t>(file_length - header_size);
  const uint32_t replacements = LoadLE32(set.data);
  size_t let_go = 0;
  for (size_t i = 0, pos = 4; i < replacements; ++i) {
    if (pos - let_go >= kPieceSize) {
      LetGo(set, set.data + let_go, set.data + pos);
      let_go = pos;
    }
    const uint8_t* r = set.data + pos;
    const uint32_t target = LoadLE32(r), length = LoadLE32(r + 4 + 264);
    pos += kReplacementHead + length;
    if (target >= count) continue;
    uint8_t* record = header.data() + kHead + size_t(kRecord) * target + 272;
    StoreLE32(record, length);
    StoreLE32(record + 4, length);
    StoreLE32(record + 8, 0);
    StoreLE32(record + 12, next);
    next += length;
    data.push_back(Piece(r + kReplacementHead, length));
  }
  LetGo(set, set.data, set.data + set.size);
  uint8_t patched_length[4];
  StoreLE32(patched_length, header_size + next);
  sum.Update(patched_length, 4);
  sum.Update(header.data(), header_size);
  sum.Update(kTrailerTag, sizeof kTrailerTag);
  const Sha256::Digest digest = sum.Finish();
  backup.WriteAt({Piece(patched_length, 4), Piece(header.data(), header_size),
                  Piece(kTrailerTag, sizeof kTrailerTag), Piece(digest.data(), digest.size())},
                 8 + header_size);
  backup.Flush();

  Append(archive, set, data, file_length);
  archive.Flush();
  archive.WriteAt({Piece(header.data(), header_size)}, 0);
  archive.Flush();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: limit_install GAME_FOLDER SETS_DIR\n");
    return 2;
  }
  try {
    MappedSets sets(argv[2]);
    const std::string folder = argv[1];
    Patch(folder + "/data/GAME00000.pac", sets.sets().at(129));
    Patch(folder + "/data/SYSTEM00000.pac", sets.sets().at(130));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "limit_install: %s\n", e.what());
    return 1;
  }
  return 0;
}
