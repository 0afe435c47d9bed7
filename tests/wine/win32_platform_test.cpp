#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "recovery_check.h"
#include "cp1251.h"
#include "game_fixture.h"
#include "install.h"
#include "locked_run.h"
#include "quiet_host.h"
#include "restore.h"
#include "scratch.h"
#include "win32_platform.h"

#include <psapi.h>  // after windows.h, which the host's header brings

namespace {

std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

// Windows-1251 bytes of a readable literal, as the core holds its paths.
std::string Cp1251(const char8_t* utf8) {
  return cp1251::FromUtf16(cp1251::Utf8ToUtf16(reinterpret_cast<const char*>(utf8)));
}

// Works in a scratch folder made current, and reaches the disk around the
// platform under test with plain Win32 calls.
class Win32PlatformTest : public ::testing::Test {
 protected:
  Win32PlatformTest() {
    wchar_t previous[MAX_PATH];
    // The call fills the buffer and returns the length without the terminator, and both are ready
    // before assign copies the text.
    previous_.assign(previous, GetCurrentDirectoryW(MAX_PATH, previous));
    SetCurrentDirectoryW(scratch_.path().c_str());
  }
  ~Win32PlatformTest() override { SetCurrentDirectoryW(previous_.c_str()); }

  static HANDLE OpenRaw(const wchar_t* path, DWORD access, DWORD share, DWORD disposition) {
    return CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  static void Put(const wchar_t* path, const std::string& content) {
    HANDLE h = OpenRaw(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
    // A fatal assertion in a helper leaves only the helper: the test that called Put is marked
    // failed but runs on.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &put, nullptr);
    CloseHandle(h);
  }

  static std::string Content(const wchar_t* path) {
    fixture::Bytes bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
  }

  static bool OthersMayOpen(const wchar_t* path) {
    // Asks for both reading and writing, so a holder that withholds either one makes this fail.
    // Nothing is called after a failed open, which leaves its error code for the caller to read.
    HANDLE h = OpenRaw(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
  }

  std::wstring FullPath(const std::wstring& relative) const {
    return scratch_.path() + L"\\" + relative;
  }

  ScratchFolder scratch_;  // first in, last out: it must not be current when removed
  std::wstring previous_;
  Win32Platform platform_;
};

// Either shared open, its file taken for what both can do.
using SharedOpen = std::unique_ptr<InFile> (*)(Win32Platform&, const std::string&);
const SharedOpen kSharedOpens[] = {
    [](Win32Platform& platform, const std::string& name) -> std::unique_ptr<InFile> {
      return platform.OpenSharedRead(name);
    },
    [](Win32Platform& platform, const std::string& name) -> std::unique_ptr<InFile> {
      return std::unique_ptr<UpdateFile>(platform.OpenSharedUpdate(name));
    },
};

TEST_F(Win32PlatformTest, SharedOpensLetOthersReadAndWriteMeanwhile) {
  Put(L"a.pac", "abc");
  for (SharedOpen open : kSharedOpens) {
    std::unique_ptr<InFile> ours = open(platform_, "a.pac");
    ASSERT_TRUE(ours);
    EXPECT_TRUE(OthersMayOpen(L"a.pac"));

    // And the other way round: a running game that holds the archive
    // shared does not keep the installer out.
    ours.reset();
    HANDLE theirs = OpenRaw(L"a.pac", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(theirs, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(open(platform_, "a.pac"));
    CloseHandle(theirs);
  }
}

TEST_F(Win32PlatformTest, CreateTruncatesAndLocksOthersOut) {
  Put(L"b.jbak", "old contents");
  std::unique_ptr<OutFile> file = platform_.CreateForWriting("b.jbak");
  EXPECT_FALSE(OthersMayOpen(L"b.jbak"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(platform_.OpenSharedRead("b.jbak"));
  file->Write("new", 3);
  file->Close();
  EXPECT_EQ(Content(L"b.jbak"), "new");
  EXPECT_TRUE(OthersMayOpen(L"b.jbak"));
}

// A failed create names the file by its full path, in the kind's words.
TEST_F(Win32PlatformTest, FailedCreateRaisesTheKindWithTheFullPath) {
  ASSERT_TRUE(CreateDirectoryW(L"folder.jbak", nullptr));
  Put(L"held.jbak", "");
  // Share mode 0 keeps every other open out until the handle is closed at the end of the test.
  HANDLE held = OpenRaw(L"held.jbak", GENERIC_READ, 0, OPEN_EXISTING);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // 260 letters and the five of the ending make 265 characters, past MAX_PATH even before the
  // folder is put in front.
  const std::string long_name = std::string(MAX_PATH, 'n') + ".jbak";

  struct Case {
    std::string path;
    std::wstring full_path;
    FileErrorKind kind;
    std::wstring message;  // %1 stands for the full path
  };
  // A missing parent, forbidden characters and an overlong name all count as BadPath. The expected
  // full path is the scratch folder plus the name, with a leading dot and backslash resolved away.
  const std::vector<Case> cases = {
      {"folder.jbak", FullPath(L"folder.jbak"), FileErrorKind::NotAFile,
       L"%1 — не обычный файл (папка, канал, сокет или устройство). Уберите его оттуда и повторите."},
      {"held.jbak", FullPath(L"held.jbak"), FileErrorKind::SharingViolation,
       L"Файл %1 занят другой программой. Закройте игру и её лаунчер и повторите."},
      {".\\missing\\x.jbak", FullPath(L"missing\\x.jbak"), FileErrorKind::BadPath,
       L"Путь %1 недопустим."},
      {"a<b>.jbak", FullPath(L"a<b>.jbak"), FileErrorKind::BadPath, L"Путь %1 недопустим."},
      {long_name, FullPath(std::wstring(long_name.begin(), long_name.end())),
       FileErrorKind::BadPath, L"Путь %1 недопустим."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.substr(0, 20));
    try {
      platform_.CreateForWriting(c.path);
      ADD_FAILURE() << "no error raised";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), c.kind);
      EXPECT_EQ(Wide(error.full_path()), c.full_path);
      std::wstring expected = c.message;
      expected.replace(expected.find(L"%1"), 2, c.full_path);
      EXPECT_EQ(Wide(error.Message()), expected);
    }
  }
  CloseHandle(held);
}

// With no room left the host reports the full disk; with a little, Wine
// like Windows accepts the write only in part, which counts the same.
TEST_F(Win32PlatformTest, AWriteThatDoesNotFitRaisesDiskFull) {
  const std::wstring disk = SmallDisk();
  if (disk.empty()) GTEST_SKIP() << "no small disk in this session";
  for (uint64_t spare : {0u, 100u * 1024}) {
    SCOPED_TRACE(spare);
    ScratchFolder folder(disk);
    FillDisk(folder.path(), spare);
    const std::wstring full_path = folder.path() + L"\\last.jbak";
    std::unique_ptr<OutFile> file =
        platform_.CreateForWriting(cp1251::FromUtf16(std::u16string(full_path.begin(), full_path.end())));
    const std::vector<char> block(256 * 1024, 'x');
    try {
      for (int i = 0; i < 64; ++i) file->Write(block.data(), static_cast<uint32_t>(block.size()));
      ADD_FAILURE() << "the disk never filled";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), FileErrorKind::DiskFull);
      EXPECT_EQ(Wide(error.full_path()), full_path);
      EXPECT_EQ(Wide(error.Message()),
                L"Недостаточно места на диске для записи в " + full_path +
                    L". Освободите место и повторите.");
    }
  }
}

// A gather write sends a large piece, such as the backup's new table, from
// where it lies: the host holds no copy of it beside the caller's.
TEST_F(Win32PlatformTest, AGatherWriteHoldsNoCopyOfALargePiece) {
  constexpr size_t kTable = 128u << 20;
  std::vector<uint8_t> table(kTable, 'T');
  const uint8_t length[4] = {1, 2, 3, 4}, trailer[40] = {5};
  const ByteView pieces[] = {{length, sizeof length}, {table.data(), table.size()}, {trailer, sizeof trailer}};
  std::unique_ptr<OutFile> file = platform_.CreateForWriting("table.jbak");
  PROCESS_MEMORY_COUNTERS before{}, after{};
  ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before));
  file->WriteGather(pieces);
  file->Close();
  ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after));
  // A copy would lift the peak past what the process held before by the
  // whole table; a few MiB are the host's own.
  EXPECT_LT(after.PeakWorkingSetSize, std::max<SIZE_T>(before.PeakWorkingSetSize, before.WorkingSetSize + (16u << 20)));
  WIN32_FILE_ATTRIBUTE_DATA written{};
  ASSERT_TRUE(GetFileAttributesExW(L"table.jbak", GetFileExInfoStandard, &written));
  EXPECT_EQ(written.nFileSizeLow, 4 + kTable + 40);
}

// The host's error codes as the kinds the player's messages follow. A
// write-protected medium is no lack of rights: no administrator could
// write it (Wine shows a read-only mount as a denied access, so the code
// is mapped here, not met on a disk).
TEST(Win32ErrorKinds, EachCodeGivesItsKind) {
  const std::pair<DWORD, FileErrorKind> rows[] = {
      {ERROR_WRITE_PROTECT, FileErrorKind::ReadOnlyMedium},
      {ERROR_ACCESS_DENIED, FileErrorKind::AccessDenied},
      {ERROR_SHARING_VIOLATION, FileErrorKind::SharingViolation},
      // A cut that a mapping of the file refuses: the file is in use.
      {ERROR_USER_MAPPED_FILE, FileErrorKind::SharingViolation},
      {ERROR_LOCK_VIOLATION, FileErrorKind::LockViolation},
      {ERROR_DISK_FULL, FileErrorKind::DiskFull},
      {ERROR_FILE_NOT_FOUND, FileErrorKind::FileNotFound},
      {ERROR_NOT_READY, FileErrorKind::Generic},
  };
  for (const auto& [code, kind] : rows) EXPECT_EQ(FileErrorKindOf(code), kind) << code;
}

TEST_F(Win32PlatformTest, FileExistsMatchesLikeFindFirstFile) {
  ASSERT_TRUE(CreateDirectoryW(L"data", nullptr));
  ASSERT_TRUE(CreateDirectoryW(L"DLC", nullptr));
  ASSERT_TRUE(CreateDirectoryW(L"DLC\\VSKFDLC000000006", nullptr));
  Put(L"data\\GAME00000.pac", "x");
  Put(L"data\\GAME00000.pac.jbak", "x");

  const std::map<std::string, bool> cases = {
      {".\\data\\*.jbak", true},
      {".\\data\\GAME0000?.pac", true},
      {".\\DATA\\game00000.PAC", true},
      {".\\DLC\\VSKFDLC000000006", true},
      {".\\data\\*.xyz", false},
      {".\\d*\\GAME00000.pac", false},
      {".\\VelmoriaSkyforge.exe", false},
      {".\\data\\SYSTEM00000.pac.jbak", false},
      {".\\absent\\GAME00000.pac", false},
      {".\\data\\GAME00000.pac\\inside", false},
      {std::string(MAX_PATH, 'n'), false},
  };
  for (const auto& [pattern, expected] : cases)
    EXPECT_EQ(platform_.FileExists(pattern), expected) << pattern.substr(0, 30);

  const std::u16string folder(scratch_.path().begin(), scratch_.path().end());
  EXPECT_TRUE(platform_.FileExists(folder + u"\\data\\GAME00000.pac"));
  EXPECT_FALSE(platform_.FileExists(folder + u"\\VelmoriaSkyforge.exe"));
}

TEST_F(Win32PlatformTest, CyrillicNamesReachTheDiskAsTheirLetters) {
  ASSERT_TRUE(CreateDirectoryW(L"Игра", nullptr));
  std::unique_ptr<OutFile> file = platform_.CreateForWriting(Cp1251(u8"Игра\\Архив ё.pac"));
  file->Write("abc", 3);
  file->Close();

  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(L"Игра\\*.pac", &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  FindClose(search);
  EXPECT_STREQ(found.cFileName, L"Архив ё.pac");

  EXPECT_TRUE(platform_.FileExists(Cp1251(u8"игра\\АРХИВ Ё.PAC")));
  std::unique_ptr<InFile> back = platform_.OpenSharedRead(Cp1251(u8"Игра\\Архив ё.pac"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Length(), 3u);
  back->Close();
  platform_.DeleteFile(Cp1251(u8"Игра\\Архив ё.pac"));
  EXPECT_FALSE(platform_.FileExists(Cp1251(u8"Игра\\*.pac")));
}

TEST_F(Win32PlatformTest, SetCurrentDirectoryMovesRelativePaths) {
  ASSERT_TRUE(CreateDirectoryW(L"Папка игры", nullptr));
  Put(L"Папка игры\\inside.pac", "x");
  platform_.SetCurrentDirectory(u"Папка игры");
  // The file lies only in the subfolder, so this relative name is found only if the current
  // directory really moved.
  EXPECT_TRUE(platform_.FileExists(std::string(".\\inside.pac")));
}

// As Windows has it: the current directory and the backslash that closes
// it are less than MAX_PATH long. A folder past that is refused, and the
// current directory stays where it was.
TEST_F(Win32PlatformTest, SetCurrentDirectoryRefusesAFolderPastTheLimit) {
  auto current = [] {
    wchar_t path[1024];
    return std::wstring(path, GetCurrentDirectoryW(1024, path));
  };
  // 258 characters and the closing backslash make 259, the most that is still below MAX_PATH, 260.
  const std::wstring longest = MakeFolderOfLength(scratch_.path(), MAX_PATH - 2);
  EXPECT_TRUE(platform_.SetCurrentDirectory(std::u16string(longest.begin(), longest.end())));
  EXPECT_EQ(current(), longest);

  // Back to the short folder, so that a refused change can be told from the long folder simply
  // staying current.
  ASSERT_TRUE(SetCurrentDirectoryW(scratch_.path().c_str()));
  // 259 characters and the backslash reach 260, the first length refused; 300 is well past it.
  for (size_t length : {MAX_PATH - 1, MAX_PATH + 40}) {
    SCOPED_TRACE(length);
    const std::wstring too_long = MakeFolderOfLength(scratch_.path(), length);
    EXPECT_FALSE(platform_.SetCurrentDirectory(std::u16string(too_long.begin(), too_long.end())));
    EXPECT_EQ(current(), scratch_.path());
  }
}

TEST_F(Win32PlatformTest, EmbeddedDataIsAbsentWhenTheImageHasNone) {
  EXPECT_FALSE(platform_.EmbeddedData(129));
}

TEST_F(Win32PlatformTest, TheLockIsHeldOncePerNameWhileItsOwnerLives) {
  const std::string name = Cp1251(u8"vlm test lock ключ");
  {
    Win32Platform first;
    // Two hosts in one process compete here, so the lock belongs to the host object and not to the
    // process.
    EXPECT_TRUE(first.AcquireSingleInstanceLock(name));
    EXPECT_FALSE(platform_.AcquireSingleInstanceLock(name));
    // Opening the mutex by its wide name shows that the Windows-1251 bytes were converted to the
    // same letters.
    HANDLE seen = OpenMutexW(SYNCHRONIZE, FALSE, L"vlm test lock ключ");
    EXPECT_TRUE(seen);
    if (seen) CloseHandle(seen);
  }
  // With its owner destroyed the name is free again, also for the host that was refused a moment
  // ago.
  EXPECT_TRUE(platform_.AcquireSingleInstanceLock(name));
}

TEST_F(Win32PlatformTest, PrepareWindowingRegistersTheRichEditClass) {
  ASSERT_TRUE(platform_.PrepareWindowing());
  WNDCLASSEXW info{};
  info.cbSize = sizeof info;
  // The class comes from the rich edit library and is unknown until that is loaded, so finding it
  // shows that the preparation did load it.
  EXPECT_TRUE(GetClassInfoExW(nullptr, L"RichEdit20A", &info));
}

// The sets the build packed, as the product embeds them.
std::map<int, fixture::Bytes> PackedSets() {
  std::map<int, fixture::Bytes> sets;
  // SETS_DIR is a Unix path, which this Windows program can reach only through drive Z:.
  const std::wstring folder = WindowsPathOf(SETS_DIR);
  for (int number = 129; number <= 135; ++number)
    sets[number] = ReadBytes(folder + L"\\set" + std::to_wstring(number) + L".bin");
  return sets;
}

TEST_F(Win32PlatformTest, InstallAndRemoveThroughTheWin32Host) {
  fixture::GameFolder game(scratch_.narrow() + "\\game");
  game.AddGame(true);
  const std::vector<std::string> archives = {fixture::kGameData, fixture::kSystemData,
                                             fixture::kDlc6};
  std::map<std::string, fixture::Bytes> originals;
  for (const std::string& path : archives) originals[path] = game.Read(path);

  QuietHost host(PackedSets());
  host.SetCurrentDirectory(u"game");
  EXPECT_EQ(LockedInstall(host), InstallResult::Installed);
  EXPECT_TRUE(host.messages.empty());
  for (const std::string& path : archives) {
    EXPECT_EQ(Assess(game, path, originals[path]), Recovery::Patched) << path;
    EXPECT_GT(game.Read(path).size(), originals[path].size()) << path;
  }

  EXPECT_EQ(LockedRemove(host), RemoveResult::Removed);
  EXPECT_TRUE(host.messages.empty());
  for (const std::string& path : archives)
    EXPECT_EQ(Assess(game, path, originals[path]), Recovery::Original) << path;
}

}  // namespace
