#include "posix_platform.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cp1251.h"

namespace {

// A disk that fills while a backup is written is named as full, with what
// to do, not as an error of no kind. A small memory disk plays the full
// one; mounting it takes root, which the sessions and CI have.
TEST(PosixHost, AFullDiskIsToldAsFull) {
  std::string folder = (std::filesystem::temp_directory_path() / "small-disk-XXXXXX").string();
  ASSERT_TRUE(mkdtemp(folder.data()));
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
    std::filesystem::remove(folder);
    GTEST_SKIP() << "mounting a small disk takes root";
  }
  {
    PosixPlatform platform;
    const std::string path = folder + "/last.jbak";
    std::unique_ptr<OutFile> file = platform.CreateForWriting(cp1251::FromUtf16(cp1251::Utf8ToUtf16(path)));
    const std::vector<char> block(16 * 1024, 'x');
    try {
      for (int i = 0; i < 64; ++i) file->Write(block.data(), static_cast<uint32_t>(block.size()));
      ADD_FAILURE() << "the disk never filled";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), FileErrorKind::DiskFull);
      EXPECT_EQ(cp1251::Utf16ToUtf8(error.Message()),
                "Недостаточно места на диске для записи в " + path + ". Освободите место и повторите.");
    }
  }
  umount2(folder.c_str(), MNT_DETACH);
  std::filesystem::remove(folder);
}

}  // namespace
