// The promises of the platform interface, which the core relies on and
// every host keeps: built natively against the POSIX host and for Windows
// against the Win32 host, which runs under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "contract_host.h"
#include "cp1251.h"
#include "game_fixture.h"

namespace {

using contract::FullPath;
using contract::NewPlatform;
using contract::OthersMayOpen;

// Windows-1251 bytes of a readable literal, as the core holds its paths.
std::string Cp1251(const char8_t* utf8) {
  return cp1251::FromUtf16(cp1251::Utf8ToUtf16(reinterpret_cast<const char*>(utf8)));
}

std::u16string U16(const char8_t* utf8) {
  return cp1251::Utf8ToUtf16(reinterpret_cast<const char*>(utf8));
}

// Each open gives a file that can do only what its open allows: what a
// mode cannot do does not compile.
template <typename F>
concept Reads = requires(F& file, char* buffer) {
  file.Read(buffer, 1u);
  file.Seek(0u);
  file.Length();
};
template <typename F>
concept Writes = requires(F& file, std::span<const ByteView> pieces) {
  file.Write("x", 1u);
  file.WriteGather(pieces);
  file.Flush();
};
template <typename F>
concept SetsLength = requires(F& file) { file.SetLength(0u); };
template <typename F>
concept Closes = requires(F& file) { file.Close(); };
using ReadOpen = decltype(std::declval<Platform&>().OpenSharedRead(""));
using UpdateOpen = decltype(std::declval<Platform&>().OpenSharedUpdate(""));
using Created = decltype(std::declval<Platform&>().CreateForWriting(""));
static_assert(std::is_same_v<ReadOpen, Opened<InFile>> && std::is_same_v<UpdateOpen, Opened<UpdateFile>> &&
              std::is_same_v<Created, std::unique_ptr<OutFile>>);
static_assert(Reads<InFile> && !Writes<InFile> && !SetsLength<InFile> && Closes<InFile>);
static_assert(Reads<UpdateFile> && Writes<UpdateFile> && SetsLength<UpdateFile> && Closes<UpdateFile>);
static_assert(!Reads<OutFile> && Writes<OutFile> && !SetsLength<OutFile> && Closes<OutFile>);

// Works in a scratch folder made current.
class PlatformContract : public ::testing::Test {
 protected:
  PlatformContract() : previous_(std::filesystem::current_path()), platform_(NewPlatform()) {
    std::filesystem::current_path(folder_.root());
  }
  ~PlatformContract() override { std::filesystem::current_path(previous_); }

  void Put(const std::string& name, const std::string& content) {
    folder_.Write(name, fixture::Bytes(content.begin(), content.end()));
  }
  std::string Content(const std::string& name) {
    fixture::Bytes bytes = folder_.Read(name);
    return std::string(bytes.begin(), bytes.end());
  }
  // What the platform reads from the start of a file, up to 64 bytes.
  std::string ReadBack(const std::string& name) {
    std::unique_ptr<InFile> file = platform_->OpenSharedRead(name);
    if (!file) return "(does not open)";
    char buffer[64];
    return std::string(buffer, file->Read(buffer, sizeof buffer));
  }
  // The file error the create raises, as the player reads it.
  std::u16string CreateRefusal(const std::string& name) {
    try {
      platform_->CreateForWriting(name);
    } catch (const FileError& error) {
      return error.Message();
    }
    return u"(created)";
  }

  fixture::GameFolder folder_;
  std::filesystem::path previous_;
  std::unique_ptr<Platform> platform_;
};

// Either shared open, its file taken for what both can do.
using Open = std::unique_ptr<InFile> (*)(Platform&, const std::string&);
const Open kSharedOpens[] = {
    [](Platform& platform, const std::string& name) -> std::unique_ptr<InFile> {
      return platform.OpenSharedRead(name);
    },
    [](Platform& platform, const std::string& name) -> std::unique_ptr<InFile> {
      return std::unique_ptr<UpdateFile>(platform.OpenSharedUpdate(name));
    },
};

TEST_F(PlatformContract, SharedOpensLetOthersInAndNeitherCreateNorTruncate) {
  Put("a.pac", "abc");
  for (Open open : kSharedOpens) {
    std::unique_ptr<InFile> ours = open(*platform_, "a.pac");
    ASSERT_TRUE(ours);
    EXPECT_TRUE(OthersMayOpen("a.pac"));
    EXPECT_EQ(ours->Length(), 3u);
    ours->Close();
    EXPECT_FALSE(open(*platform_, "none.pac"));
    EXPECT_FALSE(folder_.Exists("none.pac"));
  }
  EXPECT_EQ(Content("a.pac"), "abc");
}

TEST_F(PlatformContract, CreateTruncatesAndOnWindowsKeepsOthersOut) {
  Put("b.jbak", "old contents");
  std::unique_ptr<OutFile> file = platform_->CreateForWriting("b.jbak");
  if (contract::KeepsOthersOut()) {
    EXPECT_FALSE(OthersMayOpen("b.jbak"));
    EXPECT_FALSE(platform_->OpenSharedRead("b.jbak"));
  }
  file->Write("new", 3);
  file->Flush();
  file->Close();
  EXPECT_EQ(Content("b.jbak"), "new");
  EXPECT_TRUE(OthersMayOpen("b.jbak"));

  platform_->CreateForWriting("fresh.jbak")->Close();
  EXPECT_EQ(Content("fresh.jbak"), "");
}

TEST_F(PlatformContract, SetLengthCutsAndExtendsAndLeavesThePosition) {
  Put("c.pac", "0123456789");
  std::unique_ptr<UpdateFile> file = platform_->OpenSharedUpdate("c.pac");
  file->Seek(4);
  file->SetLength(6);
  EXPECT_EQ(file->Length(), 6u);
  char got[8] = {};
  EXPECT_EQ(file->Read(got, 8), 2u);
  EXPECT_EQ(std::string(got, 2), "45");
  file->SetLength(9);
  file->Close();
  EXPECT_EQ(Content("c.pac"), std::string("012345\0\0\0", 9));
}

TEST_F(PlatformContract, ReadsStopShortOnlyAtTheEndAndWritesExtendTheFile) {
  Put("d.pac", "abcdef");
  std::unique_ptr<UpdateFile> file = platform_->OpenSharedUpdate("d.pac");
  char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(file->Read(buffer, 8), 6u);
  EXPECT_EQ(std::string(buffer, 8), "abcdefxx");
  EXPECT_EQ(file->Read(buffer, 8), 0u);
  file->Seek(20);
  EXPECT_EQ(file->Read(buffer, 8), 0u);
  file->Seek(file->Length());
  file->Write("gh", 2);
  file->Seek(0);
  file->Write("AB", 2);
  file->Flush();
  file->Close();
  EXPECT_EQ(Content("d.pac"), "ABcdefgh");
}

// A gather write lands at the position as its pieces joined, and the
// position then stands after them, as after one Write of them; a write
// past the end extends the file.
TEST_F(PlatformContract, AGatherWriteLandsAtThePositionAsItsPiecesJoined) {
  Put("g.pac", "0123456789abcdef");
  std::unique_ptr<UpdateFile> file = platform_->OpenSharedUpdate("g.pac");
  const std::string ab = "AB", cde = "CDE";
  auto view = [](const std::string& text) {
    return ByteView{reinterpret_cast<const uint8_t*>(text.data()), text.size()};
  };
  const ByteView pieces[] = {view(ab), {nullptr, 0}, view(cde)};
  file->Seek(3);
  file->WriteGather(pieces);
  file->Write("!", 1);
  file->Seek(14);
  file->WriteGather(pieces);
  file->Close();
  EXPECT_EQ(Content("g.pac"), "012ABCDE!9abcdABCDE");
}

// Large pieces (a table) and small ones (appended files) in any order,
// around the 1 MiB in which the core writes: the file holds them joined at
// the position, and the position stands after them.
TEST_F(PlatformContract, AGatherWriteOfLargeAndSmallPiecesHoldsThemJoined) {
  constexpr size_t MiB = 1 << 20;
  const std::vector<std::vector<size_t>> layouts = {
      {4, 3 * MiB + 5, 40},          {MiB, MiB - 1, 1, MiB},  {700000, 700000, 700000},
      {0, 2 * MiB, 0, 3},            {MiB - 1},               {MiB},
      {10, 20, MiB - 40, 10, 2 * MiB, 7},
  };
  for (const std::vector<size_t>& sizes : layouts) {
    SCOPED_TRACE(::testing::PrintToString(sizes));
    std::vector<std::string> storage;
    std::vector<ByteView> pieces;
    std::string expected = "ab";
    for (size_t size : sizes) {
      storage.emplace_back(size, char('A' + storage.size()));
      for (size_t i = 0; i < size; i += 4093) storage.back()[i] = char(i / 4093);
      expected += storage.back();
    }
    for (const std::string& piece : storage)
      pieces.push_back({reinterpret_cast<const uint8_t*>(piece.data()), piece.size()});
    expected += "!";
    Put("big.pac", "abcd");
    std::unique_ptr<UpdateFile> file = platform_->OpenSharedUpdate("big.pac");
    file->Seek(2);
    file->WriteGather(pieces);
    file->Write("!", 1);
    file->Close();
    EXPECT_TRUE(Content("big.pac") == expected) << "the file holds something else";
  }
}

TEST_F(PlatformContract, AFolderIsNoFile) {
  std::filesystem::create_directory("dir.pac");
  for (Open open : kSharedOpens) EXPECT_FALSE(open(*platform_, "dir.pac"));
  EXPECT_TRUE(platform_->FileExists(std::string("dir.pac")));
  EXPECT_EQ(CreateRefusal("dir.pac"),
            FullPath("dir.pac") + u" — не обычный файл (папка, канал, сокет или устройство). "
                                  u"Уберите его оттуда и повторите.");
  // No program can change it, so the folder lock on it holds nothing.
  std::unique_ptr<Platform> other = NewPlatform();
  const FolderLock lock = platform_->LockGameFolder("dir.pac");
  EXPECT_EQ(lock.state(), FolderLock::State::NothingToHold);
  EXPECT_EQ(other->LockGameFolder("dir.pac").state(), FolderLock::State::NothingToHold);
}

// A pipe must neither hang an open nor take a backup's bytes.
TEST_F(PlatformContract, APipeNeverOpensAndNeverHangs) {
  const std::string files = contract::UnixFiles();
  if (files.empty()) GTEST_SKIP() << "this run has no files made by Unix calls";
  const std::string pipe = files + "pipe.pac";
  for (Open open : kSharedOpens) EXPECT_FALSE(open(*platform_, pipe));
  // Its name is there all the same: a backup's path it stands at is taken.
  EXPECT_TRUE(platform_->FileExists(pipe));
  EXPECT_EQ(CreateRefusal(pipe), FullPath(pipe) + U16(u8" — не обычный файл (папка, канал, сокет или "
                                                      u8"устройство). Уберите его оттуда и повторите."));
  EXPECT_EQ(platform_->LockGameFolder(pipe).state(), FolderLock::State::NothingToHold);
}

// The search for the game where a store put it lists the stores' folders,
// never more names than asked for, and reads their records by the host's
// own paths: a folder or a pipe in a record's place never opens, nor hangs.
TEST_F(PlatformContract, AFolderListsToABoundAndAHostPathOpensOnlyAFile) {
  Put("lib\\a.acf", "abc");
  Put("lib\\B.acf", "");
  Put("lib\\common\\x", "");
  std::vector<std::u16string> names = platform_->FolderNames(FullPath("lib"), 10);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"B.acf", u"a.acf", u"common"}));
  EXPECT_EQ(platform_->FolderNames(FullPath("lib"), 2).size(), 2u);
  EXPECT_EQ(platform_->FolderNames(FullPath("lib\\a.acf"), 10), std::vector<std::u16string>{});
  EXPECT_EQ(platform_->FolderNames(FullPath("none"), 10), std::vector<std::u16string>{});

  Opened<InFile> record = platform_->OpenSharedRead(FullPath("LIB\\A.ACF"));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->Length(), 3u);
  EXPECT_FALSE(platform_->OpenSharedRead(FullPath("lib\\common")));
  EXPECT_FALSE(platform_->OpenSharedRead(FullPath("lib\\none.acf")));
  const std::string files = contract::UnixFiles();
  if (!files.empty()) EXPECT_FALSE(platform_->OpenSharedRead(cp1251::ToUtf16(files + "pipe.pac")));
}

// A link planted at a backup's name would have the install overwrite what
// it points at; reading through one is harmless.
TEST_F(PlatformContract, ACreateNeverWritesThroughALink) {
  const std::string files = contract::UnixFiles();
  if (files.empty()) GTEST_SKIP() << "this run has no files made by Unix calls";
  for (const char* link : {"near.jbak", "far.jbak"}) {
    SCOPED_TRACE(link);
    const std::string path = files + link;
    EXPECT_EQ(CreateRefusal(path), FullPath(path) + U16(u8" — ссылка на другой файл, а русификатор "
                                                        u8"через ссылки не пишет. Удалите ссылку и "
                                                        u8"повторите."));
    EXPECT_EQ(ReadBack(path), "precious");
  }
  EXPECT_EQ(ReadBack(files + "target.pac"), "precious");
  EXPECT_EQ(ReadBack(files + "..\\elsewhere\\precious.txt"), "precious");
}

// Deleting a backup that is a link may take the link, never its target.
TEST_F(PlatformContract, ADeleteNeverRemovesWhatALinkPointsAt) {
  const std::string files = contract::UnixFiles();
  if (files.empty()) GTEST_SKIP() << "this run has no files made by Unix calls";
  platform_->DeleteFile(files + "doomed.jbak");
  EXPECT_EQ(ReadBack(files + "target.pac"), "precious");
}

// A name made or removed is on the disk only once its folder is flushed:
// the backup an install relies on must not vanish in a power cut, nor the
// one a remove has used up come back.
TEST_F(PlatformContract, CreatingOrDeletingAFileFlushesItsFolder) {
  if (!contract::FoldersFlushed()) GTEST_SKIP() << "this run cannot see the host's flushes";
  std::filesystem::create_directory("data");
  const std::vector<std::u16string> data = {FullPath("data")};
  std::unique_ptr<OutFile> backup = platform_->CreateForWriting("data\\GAME00000.pac.jbak");
  EXPECT_EQ(contract::FoldersFlushed(), data);
  backup->Close();
  platform_->DeleteFile("data\\GAME00000.pac.jbak");
  EXPECT_EQ(contract::FoldersFlushed(), data);
  // A name that is not there changes no folder.
  platform_->DeleteFile("data\\GAME00000.pac.jbak");
  EXPECT_EQ(contract::FoldersFlushed(), std::vector<std::u16string>{});
}

// A folder that cannot be flushed for want of rights or of support takes
// the file all the same; one whose flush the disk fails does not keep the
// file at all, and the create names it. A delete reports nothing.
TEST_F(PlatformContract, AFolderFlushFailsACreateOnlyWhereTheDiskFailedIt) {
  std::filesystem::create_directory("data");
  {
    const std::shared_ptr<void> unopened = contract::FailFolderFlushes(contract::FolderFlush::DoesNotOpen, "data");
    ASSERT_TRUE(unopened);
    std::unique_ptr<OutFile> backup = platform_->CreateForWriting("data\\GAME00000.pac.jbak");
    backup->Write("abc", 3);
    backup->Flush();
    backup->Close();
  }
  EXPECT_EQ(Content("data\\GAME00000.pac.jbak"), "abc");

  const std::shared_ptr<void> failing = contract::FailFolderFlushes(contract::FolderFlush::DiskFails, "data");
  if (!failing) GTEST_SKIP() << "this run cannot fail the host's flushes";
  EXPECT_EQ(CreateRefusal("data\\SYSTEM00000.pac.jbak"),
            U16(u8"Ошибка ввода-вывода при обращении к файлу ") + FullPath("data\\SYSTEM00000.pac.jbak") + u".");
  EXPECT_FALSE(folder_.Exists("data\\SYSTEM00000.pac.jbak"));
  platform_->DeleteFile("data\\GAME00000.pac.jbak");
  EXPECT_FALSE(folder_.Exists("data\\GAME00000.pac.jbak"));
}

// Whatever cannot be entered leaves the current directory where it was,
// so that nothing is then taken for the folder that was asked for.
TEST_F(PlatformContract, AFolderThatCannotBeEnteredLeavesTheCurrentOne) {
  Put("inside.pac", "x");
  Put("file.pac", "y");
  for (const char16_t* folder : {u"absent", u"file.pac", u"file.pac\\below"}) {
    SCOPED_TRACE(cp1251::Utf16ToUtf8(folder));
    EXPECT_FALSE(platform_->SetCurrentDirectory(folder));
    EXPECT_TRUE(platform_->FileExists(std::string(".\\inside.pac")));
  }
  folder_.Write(".\\game\\deeper.pac", {1});
  EXPECT_TRUE(platform_->SetCurrentDirectory(u"game"));
  EXPECT_TRUE(platform_->FileExists(std::string(".\\deeper.pac")));
}

// As Windows and Wine find them: every component, Latin and Cyrillic.
TEST_F(PlatformContract, NamesAreFoundInAnyLetterCase) {
  Put("Data\\Game00000.PAC", "abc");
  for (const std::string& name : {std::string(".\\data\\GAME00000.pac"), std::string("DATA\\game00000.pac")}) {
    SCOPED_TRACE(name);
    for (Open open : kSharedOpens) {
      std::unique_ptr<InFile> file = open(*platform_, name);
      ASSERT_TRUE(file);
      EXPECT_EQ(file->Length(), 3u);
    }
    EXPECT_TRUE(platform_->FileExists(name));
  }
  EXPECT_TRUE(platform_->FileExists(std::string("dATA\\*.pAC")));
  EXPECT_TRUE(platform_->FileExists(cp1251::Utf8ToUtf16(folder_.root()) + u"\\DATA\\GAME00000.pac"));

  platform_->CreateForWriting("DATA\\GAME00000.pac.JBAK")->Close();
  EXPECT_TRUE(folder_.Exists("Data\\GAME00000.pac.JBAK"));
  platform_->DeleteFile("data\\game00000.pac.jbak");
  EXPECT_FALSE(folder_.Exists("Data\\GAME00000.pac.JBAK"));

  std::unique_ptr<OutFile> cyrillic = platform_->CreateForWriting(Cp1251(u8"Архив Ёлки.pac"));
  cyrillic->Write("abc", 3);
  cyrillic->Close();
  EXPECT_EQ(ReadBack(Cp1251(u8"аРХИВ ёЛКИ.PAC")), "abc");

  const FolderLock lock = platform_->LockGameFolder("DATA\\GAME00000.PAC");
  EXPECT_EQ(lock.state(), FolderLock::State::Held);
  EXPECT_EQ(NewPlatform()->LockGameFolder("data\\game00000.pac").state(), FolderLock::State::HeldElsewhere);
}

TEST_F(PlatformContract, TheFolderLockKeepsOtherProgramsOutAndTheFileFree) {
  Put("data\\GAME00000.pac", "0123456789");
  std::unique_ptr<Platform> other = NewPlatform();
  std::optional<FolderLock> first = platform_->LockGameFolder("data\\GAME00000.pac");
  ASSERT_EQ(first->state(), FolderLock::State::Held);
  EXPECT_EQ(other->LockGameFolder("data\\GAME00000.pac").state(), FolderLock::State::HeldElsewhere);
  std::optional<FolderLock> again = platform_->LockGameFolder(".\\data\\GAME00000.pac");
  EXPECT_EQ(again->state(), FolderLock::State::Held);
  first.reset();
  EXPECT_EQ(other->LockGameFolder("data\\GAME00000.pac").state(), FolderLock::State::HeldElsewhere);

  // The data stay free for everybody, the lock holder included.
  std::unique_ptr<UpdateFile> file = other->OpenSharedUpdate("data\\GAME00000.pac");
  ASSERT_TRUE(file);
  file->Write("AB", 2);
  file->Seek(0);
  char got[10];
  EXPECT_EQ(file->Read(got, 10), 10u);
  EXPECT_EQ(std::string(got, 10), "AB23456789");
  file->Close();
  EXPECT_EQ(ReadBack("data\\GAME00000.pac"), "AB23456789");

  again.reset();
  const FolderLock theirs = other->LockGameFolder("data\\GAME00000.pac");
  EXPECT_EQ(theirs.state(), FolderLock::State::Held);
  EXPECT_EQ(platform_->LockGameFolder("data\\GAME00000.pac").state(), FolderLock::State::HeldElsewhere);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("data"),
                          std::filesystem::directory_iterator()), 1);
}

// One program at work in two games' folders holds a lock on each: the
// lock on the one it lets go of is not what keeps the other.
TEST_F(PlatformContract, EachFolderLockIsOnItsOwnFile) {
  Put("one\\GAME00000.pac", "1");
  Put("two\\GAME00000.pac", "2");
  std::optional<FolderLock> one = platform_->LockGameFolder("one\\GAME00000.pac");
  const FolderLock two = platform_->LockGameFolder("two\\GAME00000.pac");
  ASSERT_EQ(one->state(), FolderLock::State::Held);
  ASSERT_EQ(two.state(), FolderLock::State::Held);
  one.reset();
  std::unique_ptr<Platform> other = NewPlatform();
  EXPECT_EQ(other->LockGameFolder("two\\GAME00000.pac").state(), FolderLock::State::HeldElsewhere);
  EXPECT_EQ(other->LockGameFolder("one\\GAME00000.pac").state(), FolderLock::State::Held);
}

TEST_F(PlatformContract, TheFolderLockOnAMissingFileHoldsNothingAndMakesNoFile) {
  const FolderLock lock = platform_->LockGameFolder("data\\GAME00000.pac");
  EXPECT_EQ(lock.state(), FolderLock::State::NothingToHold);
  EXPECT_EQ(NewPlatform()->LockGameFolder("data\\GAME00000.pac").state(), FolderLock::State::NothingToHold);
  EXPECT_TRUE(std::filesystem::is_empty("."));
}

}  // namespace
