#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cp1251.h"
#include "fault_platform.h"
#include "posix_platform.h"

// A gather write hands the pieces to the system as they lie, and what the
// file holds afterwards is the pieces joined, whatever the system took in
// each call.
namespace {

using Bytes = std::vector<uint8_t>;

// A writev that takes at most `most` bytes a call (0: no limit), counts
// its calls, and can fail or write nothing from a given call on.
struct Writev {
  static inline size_t most = 0;
  static inline int calls = 0;
  static inline int refuse_from = 0;  // 0: never
  static inline int refusal = 0;      // errno, or 0 to write nothing

  static void Reset(size_t limit) {
    most = limit;
    calls = 0;
    refuse_from = 0;
    refusal = 0;
  }

  static ssize_t Call(int fd, const iovec* pieces, int count) {
    ++calls;
    if (count > IOV_MAX) {
      errno = EINVAL;
      return -1;
    }
    if (refuse_from && calls >= refuse_from) {
      if (refusal == 0) return 0;
      errno = refusal;
      return -1;
    }
    std::vector<iovec> taken(pieces, pieces + count);
    if (most) {
      size_t room = most;
      for (iovec& piece : taken) {
        piece.iov_len = std::min(piece.iov_len, room);
        room -= piece.iov_len;
      }
    }
    return ::writev(fd, taken.data(), count);
  }
};

class GatherWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() / "gather-XXXXXX").string();
    fd_ = mkstemp(path_.data());
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    ::close(fd_);
    std::filesystem::remove(path_);
  }

  Bytes OnDisk() const {
    std::ifstream in(path_, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  std::string path_;
  int fd_ = -1;
};

// Pieces of distinct bytes, of the given sizes, and their bytes joined.
struct Pieces {
  explicit Pieces(const std::vector<size_t>& sizes) {
    for (size_t size : sizes) {
      storage.emplace_back();
      for (size_t i = 0; i < size; ++i) storage.back().push_back(uint8_t(joined.size() * 7 + 1));
      joined.insert(joined.end(), storage.back().begin(), storage.back().end());
    }
    for (const Bytes& s : storage) views.push_back({s.data(), s.size()});
  }
  std::vector<Bytes> storage;
  std::vector<ByteView> views;
  Bytes joined;
};

std::vector<size_t> Many(size_t count, size_t size) { return std::vector<size_t>(count, size); }

TEST_F(GatherWrite, TheFileHoldsThePiecesJoinedInAsFewCallsAsTheSystemTakes) {
  struct Case {
    const char* name;
    std::vector<size_t> sizes;
    size_t most;  // bytes a call takes, 0: all
    int calls;
  };
  const Case cases[] = {
      {"one call for all", {5, 7, 9}, 0, 1},
      {"calls that stop short inside pieces", {5, 7, 9}, 4, 6},
      {"a call that stops on a piece's end", {5, 7, 9}, 12, 2},
      {"empty pieces ask for nothing", {0, 4, 0}, 0, 1},
      {"nothing at all", {0, 0}, 0, 0},
      {"IOV_MAX pieces in one call", Many(IOV_MAX, 3), 0, 1},
      {"one piece past IOV_MAX", Many(IOV_MAX + 1, 3), 0, 2},
      {"stopping short inside the last piece a call may take", Many(IOV_MAX + 3, 3), 3 * IOV_MAX - 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::ftruncate(fd_, 0), 0);
    ASSERT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
    const Pieces pieces(c.sizes);
    Writev::Reset(c.most);
    EXPECT_EQ(WriteGathered(fd_, pieces.views, Writev::Call), 0);
    EXPECT_EQ(Writev::calls, c.calls);
    EXPECT_EQ(OnDisk(), pieces.joined);
  }
}

// A call that writes nothing is a full disk; one that fails gives its
// errno; what went before stays written.
TEST_F(GatherWrite, ACallThatWritesNothingOrFailsStopsTheWrite) {
  for (int refusal : {0, ENOSPC, EIO}) {
    SCOPED_TRACE(refusal);
    ASSERT_EQ(::ftruncate(fd_, 0), 0);
    ASSERT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
    const Pieces pieces({5, 7, 9});
    Writev::Reset(4);
    Writev::refuse_from = 3;
    Writev::refusal = refusal;
    EXPECT_EQ(WriteGathered(fd_, pieces.views, Writev::Call), refusal == 0 ? -1 : refusal);
    EXPECT_EQ(OnDisk(), Bytes(pieces.joined.begin(), pieces.joined.begin() + 8));
  }
}

// The fault host takes a gather write as the system does, as one write: a
// short one stores half of all its bytes, not half of a piece, and the
// next write is the next count.
TEST_F(GatherWrite, TheFaultHostStopsAGatherWriteShortAsOneWrite) {
  PosixPlatform inner;
  FaultPlatform platform(inner);
  platform.Arm(Fault::ShortWrite, 1);
  Opened<UpdateFile> file = platform.OpenSharedUpdate(cp1251::FromUtf16(cp1251::Utf8ToUtf16(path_)));
  ASSERT_TRUE(file);
  const Pieces pieces({4, 10, 6});
  try {
    file->WriteGather(pieces.views);
    ADD_FAILURE() << "the write did not stop short";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileErrorKind::DiskFull);
  }
  EXPECT_EQ(platform.writes(), 1);
  EXPECT_EQ(OnDisk(), Bytes(pieces.joined.begin(), pieces.joined.begin() + 10));
}

}  // namespace
