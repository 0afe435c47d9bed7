#include "format_reader.h"
#include "install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>

#include "recovery_check.h"
#include "cp1251.h"
#include "forwarding_file.h"
#include "forwarding_platform.h"
#include "locked_run.h"
#include "report_failures.h"
#include "game_status.h"
#include "obstacle_platform.h"
#include "recording_platform.h"
#include "restore.h"
#include "test_env.h"
#include "texts.h"

using fixture::Bytes;

namespace {

constexpr char kGameBackup[] = ".\\data\\GAME00000.pac.jbak";
constexpr char kSystemBackup[] = ".\\data\\SYSTEM00000.pac.jbak";
constexpr char kDlcBackup[] = ".\\DLC\\VSKFDLC000000006\\VSKFDLC00000000600000.pac.jbak";

// Entries whose records point past the archive's old data, i.e. at data
// the install appended.
int PointingPastOldEnd(const Bytes& archive, uint64_t old_length) {
  const uint32_t n = EntryCount(archive);
  const uint64_t h = TableSize(n);
  int count = 0;
  for (uint32_t i = 0; i < n; ++i)
    if (h + RecordField(archive, i, fixture::kRecordOffset) >= old_length) ++count;
  return count;
}

class InstallTest : public ::testing::Test {
 protected:
  TestEnv env{ShippedSets(SETS_DIR)};
};

TEST_F(InstallTest, PatchesGameAndSystemData) {
  env.folder.AddGame(false);
  Bytes game = env.folder.Read(fixture::kGameData);
  Bytes system = env.folder.Read(fixture::kSystemData);

  EXPECT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
  EXPECT_TRUE(env.platform().messages.empty());

  Bytes new_game = env.folder.Read(fixture::kGameData);
  Bytes new_system = env.folder.Read(fixture::kSystemData);
  EXPECT_GT(new_game.size(), game.size());
  EXPECT_GT(new_system.size(), system.size());
  EXPECT_EQ(PointingPastOldEnd(new_game, game.size()), 193);
  EXPECT_EQ(PointingPastOldEnd(new_system, system.size()), 4);
  EXPECT_EQ(env.folder.Read(kGameBackup).size(), 12u + 2 * (20 + 288 * 520) + 40);
  EXPECT_EQ(env.folder.Read(kSystemBackup).size(), 12u + 2 * (20 + 288 * 400) + 40);
  EXPECT_FALSE(env.folder.Exists(kDlcBackup));
  EXPECT_EQ(env.Snapshot().size(), 5u);
}

TEST_F(InstallTest, PatchesTheDlcArchiveWhenItIsThere) {
  env.folder.AddGame(true);
  Bytes dlc = env.folder.Read(fixture::kDlc6);
  EXPECT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
  Bytes new_dlc = env.folder.Read(fixture::kDlc6);
  EXPECT_EQ(PointingPastOldEnd(new_dlc, dlc.size()), 2);
  EXPECT_EQ(env.folder.Read(kDlcBackup).size(), 12u + 2 * (20 + 288 * 12) + 40);
  EXPECT_EQ(env.Snapshot().size(), 7u);
}

TEST_F(InstallTest, ASecondInstallFindsTheFirst) {
  env.folder.AddGame(true);
  ASSERT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
  auto installed = env.Snapshot();
  EXPECT_EQ(LockedInstall(env.platform()), InstallResult::AlreadyInstalled);
  EXPECT_EQ(env.platform().messages, std::vector<std::string>{texts::kAlreadyInstalled.str()});
  EXPECT_EQ(env.Snapshot(), installed);
}

// The marker decides first: an uncompressed entry without a backup is a
// game modified by something else.
TEST_F(InstallTest, UncompressedEntriesWithoutBackupAreReported) {
  struct Case {
    bool game_marked, system_marked;
    const char* listing;
  };
  const Case cases[] = {
      {false, true, "game0 = 0\r\nsystem0 = 1\r\n"},
      {true, false, "game0 = 1\r\nsystem0 = 0\r\n"},
      {true, true, "game0 = 1\r\nsystem0 = 1\r\n"},
  };
  // Below the marker lines, the step: none of it is our translation.
  const std::string another = cp1251::FromUtf16(
      u"В архивах игры стоит другая модификация, а русификатор ставится только на оригинальные архивы.\r\n"
      u"Удалите эту модификацию или проверьте целостность файлов игры в её лаунчере (это вернёт "
      u"оригиналы) и установите русификатор снова.");
  for (const Case& c : cases) {
    std::vector<fixture::Entry> game = fixture::GameDataEntries();
    std::vector<fixture::Entry> system = fixture::SystemDataEntries();
    game[3].compressed = c.game_marked ? 0 : 1;
    system[5].compressed = c.system_marked ? 0 : 1;
    env.folder.AddGame(false);
    env.folder.Write(fixture::kGameData, fixture::MakeArchive(game));
    env.folder.Write(fixture::kSystemData, fixture::MakeArchive(system));
    auto before = env.Snapshot();
    env.platform().messages.clear();
    EXPECT_EQ(LockedInstall(env.platform()), InstallResult::Failed);
    EXPECT_EQ(env.platform().messages,
              (std::vector<std::string>{cp1251::FromUtf16(u"Несжатые данные в архивах игры!"),
                                        c.listing + another}));
    EXPECT_EQ(env.Snapshot(), before);
  }
}

// Our own translation without its backups: said so, with the way back to
// the originals, below the marker lines; nothing is changed.
TEST_F(InstallTest, OurTranslationWithoutItsBackupsIsRecognisedBelowTheMarkers) {
  env.folder.AddGame(false);
  ASSERT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
  for (const char* archive : {fixture::kGameData, fixture::kSystemData}) env.folder.Remove(std::string(archive) + ".jbak");
  const auto before = env.Snapshot();
  env.platform().messages.clear();
  EXPECT_EQ(LockedInstall(env.platform()), InstallResult::Failed);
  EXPECT_EQ(env.platform().messages,
            (std::vector<std::string>{
                cp1251::FromUtf16(u"Несжатые данные в архивах игры!"),
                cp1251::FromUtf16(u"game0 = 1\r\nsystem0 = 1\r\n"
                                  u"Архив GAME00000 уже русифицирован, а бэкапа, который вернул бы его оригинал, "
                                  u"нет: второй перевод поверх первого ставить нельзя.\r\nПроверьте целостность "
                                  u"файлов игры в её лаунчере (это вернёт оригинал) и установите русификатор снова.")}));
  EXPECT_EQ(env.Snapshot(), before);
}

TEST_F(InstallTest, ABackupAloneDoesNotMeanInstalled) {
  env.folder.AddGame(false);
  env.folder.Write(".\\data\\leftover.jbak", Bytes(3));
  EXPECT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
}

TEST_F(InstallTest, AMissingArchiveStopsBeforeAnyChange) {
  const std::pair<const char*, std::u16string> archives[] = {{fixture::kGameData, u"GAME00000"},
                                                            {fixture::kSystemData, u"SYSTEM00000"}};
  for (const auto& [missing, name] : archives) {
    env.folder.AddGame(true);
    env.folder.Remove(missing);
    auto before = env.Snapshot();
    env.platform().messages.clear();
    EXPECT_EQ(LockedInstall(env.platform()), InstallResult::Failed);
    // The written first line, then where the file should be and how to get it back.
    EXPECT_EQ(env.platform().messages,
              std::vector<std::string>{cp1251::FromUtf16(
                  u"Не удалось открыть файл " + name + u"\r\nФайла data\\" + name +
                  u".pac нет в папке игры.\r\nПроверьте целостность файлов игры в её лаунчере (это вернёт "
                  u"недостающий файл) и установите русификатор снова.")});
    EXPECT_EQ(env.Snapshot(), before);
  }
}

// A folder where an archive should be stops the install before anything
// is written: told as an archive that does not open, or, with a backup
// beside it, as one that does not open for writing, what to do said.
TEST_F(InstallTest, AFolderInAnArchivesPlaceIsNamed) {
  const struct {
    bool backup_beside;
    std::u16string said;
  } cases[] = {
      {false, u"Не удалось открыть файл SYSTEM00000"},
      {true, u"Не удалось открыть для записи файл data\\SYSTEM00000.pac: на его месте не обычный файл "
             u"(папка, ссылка или устройство).\r\nУберите его оттуда и попробуйте ещё раз."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.backup_beside);
    env.folder.AddGame(true);
    env.folder.Remove(fixture::kSystemData);
    env.folder.Write(std::string(fixture::kSystemData) + "\\inside", Bytes(1));
    if (c.backup_beside) env.folder.Write(kSystemBackup, Bytes(3));
    const auto before = env.Snapshot();
    env.platform().messages.clear();
    EXPECT_EQ(LockedInstall(env.platform()), InstallResult::Failed);
    EXPECT_EQ(env.platform().messages, std::vector<std::string>{cp1251::FromUtf16(c.said)});
    EXPECT_EQ(env.Snapshot(), before);

    env.folder.Remove(fixture::kSystemData);
    env.folder.Remove(kSystemBackup);
  }
}

// Each archive opens once, for update: its table is read, its backup
// judged and it is written through that one file, on a first install and
// on one that finds the first.
TEST_F(InstallTest, EachArchiveOpensOnceForUpdate) {
  env.folder.AddGame(true);
  const std::vector<std::string> archives = {fixture::kGameData, fixture::kSystemData, fixture::kDlc6};
  for (const InstallResult expected : {InstallResult::Installed, InstallResult::AlreadyInstalled}) {
    SCOPED_TRACE(int(expected));
    RecordingPlatform recorder(env.platform());
    EXPECT_EQ(LockedInstall(recorder), expected);
    std::vector<std::string> opened;
    for (const std::string& line : recorder.Only("open-update")) opened.push_back(line.substr(12));
    EXPECT_EQ(opened, archives);
    // Only backups open for reading.
    for (const std::string& line : recorder.Only("open-read"))
      EXPECT_EQ(line.substr(line.size() - 5), ".jbak") << line;
  }
}

// An archive deleted after an install, its backup left beside it: the
// install names it as one that does not open, not as one the game holds.
TEST(InstallAgain, AnArchiveDeletedBesideItsBackupIsNotTakenForOneInUse) {
  for (const char* deleted : {fixture::kGameData, fixture::kSystemData}) {
    SCOPED_TRACE(deleted);
    TestEnv env{ShippedSets(SETS_DIR)};
    env.folder.AddGame(true);
    ASSERT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
    env.folder.Remove(deleted);
    env.platform().messages.clear();
    EXPECT_EQ(LockedInstall(env.platform()), InstallResult::Failed);
    const bool game = deleted == std::string(fixture::kGameData);
    const std::u16string name = game ? u"GAME00000" : u"SYSTEM00000";
    EXPECT_EQ(env.platform().messages,
              std::vector<std::string>{cp1251::FromUtf16(
                  u"Не удалось открыть файл " + name + u"\r\nФайла data\\" + name +
                  u".pac нет в папке игры.\r\nПроверьте целостность файлов игры в её лаунчере (это вернёт "
                  u"недостающий файл) и установите русификатор снова.")});
    EXPECT_TRUE(env.folder.Exists(std::string(deleted) + ".jbak"));
  }
}

// Stops the install with a failure of its own at the first write to the
// DLC archive, the last of the three to change; with second set, the
// putting back of the game data archive, the first, then finds its backup
// held by another program.
class FailingThirdArchive : public ForwardingPlatform {
 public:
  FailingThirdArchive(Platform& inner, std::function<void()> fail, bool second)
      : ForwardingPlatform(inner), fail_(std::move(fail)), second_(second) {}

  Opened<InFile> OpenSharedRead(const std::string& path) override {
    if (struck_ && second_ && path == kGameBackup) {
      second_ = false;
      return FileErrorKind::SharingViolation;
    }
    return ForwardingPlatform::OpenSharedRead(path);
  }

 protected:
  std::unique_ptr<ForwardingFile> Watch(std::unique_ptr<ForwardingFile> file, const std::string& path) override {
    if (path != fixture::kDlc6) return file;
    return std::make_unique<Failing>(std::move(file), *this);
  }

 private:
  class Failing : public ForwardingFile {
   public:
    Failing(std::unique_ptr<ForwardingFile> inner, FailingThirdArchive& host)
        : ForwardingFile(std::move(inner)), host_(host) {}
    void Write(const void* data, uint32_t n) override {
      if (!host_.struck_) {
        host_.struck_ = true;
        host_.fail_();
      }
      ForwardingFile::Write(data, n);
    }

   private:
    FailingThirdArchive& host_;
  };

  std::function<void()> fail_;
  bool second_;
  bool struck_ = false;
};

// Whatever stops the install once archives have changed, the ones before
// go back through their backups, each of them even when putting back one
// fails, and the failure is then shown as the player reads it; where an
// archive stays translated the player is told that Remove finishes it,
// and it does.
TEST(InstallStopped, WhateverStopsTheInstallPutsBackEveryArchiveItCan) {
  const std::string out_of_memory = cp1251::FromUtf16(
      u"Не хватает памяти, и русификатор прервал работу. Закройте другие программы и повторите.");
  const std::string unforeseen = cp1251::FromUtf16(
      u"Непредвиденная ошибка, и русификатор прервал работу. Повторите; если не поможет, "
      u"проверьте целостность файлов игры.");
  const std::string left_for_remove = cp1251::FromUtf16(
      u"Установка прервана, и вернуть игру в исходный вид сразу не удалось.\r\n"
      u"Ничего не потеряно: нажмите «Удалить» — бэкапы вернут все архивы.");
  const struct {
    const char* name;
    std::function<void()> fail;
    bool second;
    Recovery game;
    std::vector<std::string> messages;
  } cases[] = {
      {"out of memory", [] { throw std::bad_alloc(); }, false, Recovery::Original, {out_of_memory}},
      {"a failure no file's", [] { throw std::runtime_error("unforeseen"); }, false, Recovery::Original,
       {unforeseen}},
      {"a file error", [] { throw FileError(FileErrorKind::HardIO, u"DLC"); }, false, Recovery::Original, {}},
      {"out of memory, then a backup held", [] { throw std::bad_alloc(); }, true, Recovery::Patched,
       {left_for_remove, out_of_memory}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestEnv env{ShippedSets(SETS_DIR)};
    env.folder.AddGame(true);
    const auto before = env.Snapshot();
    env.platform().messages.clear();
    FailingThirdArchive failing(env.platform(), c.fail, c.second);
    EXPECT_FALSE(RunReported(failing, [&] { LockedInstall(failing); }));
    EXPECT_EQ(env.platform().messages, c.messages);
    EXPECT_STREQ(ToString(Assess(env.folder, fixture::kGameData, before.at("data/GAME00000.pac"))),
                 ToString(c.game));
    EXPECT_STREQ(ToString(Assess(env.folder, fixture::kSystemData, before.at("data/SYSTEM00000.pac"))),
                 ToString(Recovery::Original));
    EXPECT_EQ(env.folder.Read(fixture::kDlc6), before.at("DLC/VSKFDLC000000006/VSKFDLC00000000600000.pac"));
    EXPECT_FALSE(env.folder.Exists(kSystemBackup));
    EXPECT_FALSE(env.folder.Exists(kDlcBackup));

    env.platform().messages.clear();
    EXPECT_TRUE(RemoveSucceeded(LockedRemove(env.platform())));
    EXPECT_EQ(env.Snapshot(), before);
  }
}

// A set the program lacks, or one cut short, says which archive it is for
// and what to do; nothing is changed, and the program whole installs.
TEST_F(InstallTest, AMissingOrDamagedSetIsToldAndChangesNothing) {
  const Bytes whole = env.sets().at(130);
  const struct {
    const char* what;
    std::function<void()> damage;
    std::u16string said;
  } cases[] = {
      {"missing", [&] { env.sets().erase(130); },
       u"В русификаторе нет перевода для архива data\\SYSTEM00000.pac: файл русификатора повреждён. "
       u"Ничего не изменено.\r\nСкачайте русификатор заново и повторите."},
      {"cut short", [&] { env.sets()[130] = Bytes(whole.begin(), whole.end() - 1); },
       u"Перевод для архива data\\SYSTEM00000.pac в русификаторе повреждён. Ничего не изменено.\r\n"
       u"Скачайте русификатор заново и повторите."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    env.folder.AddGame(false);
    c.damage();
    const auto before = env.Snapshot();
    env.platform().messages.clear();
    EXPECT_EQ(LockedInstall(env.platform()), InstallResult::Failed);
    EXPECT_EQ(env.platform().messages, std::vector<std::string>{cp1251::FromUtf16(c.said)});
    EXPECT_EQ(env.Snapshot(), before);
    env.sets()[130] = whole;
    EXPECT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
    EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::Removed);
  }
}

// An archive patched before (DLC 6 alone carries no marker the install
// looks at) is put back through its backup and installed anew, so its new
// backup leads to the original again.
TEST_F(InstallTest, AnAlreadyPatchedDlcIsInstalledAnewFromItsOriginal) {
  env.folder.AddGame(true);
  ASSERT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
  Bytes dlc = env.folder.Read(fixture::kDlc6);
  Bytes dlc_backup = env.folder.Read(kDlcBackup);
  env.folder.AddGame(false);  // game and system data back to the original
  env.folder.Remove(kGameBackup);
  env.folder.Remove(kSystemBackup);
  EXPECT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
  EXPECT_EQ(env.folder.Read(fixture::kDlc6), dlc);
  EXPECT_EQ(env.folder.Read(kDlcBackup), dlc_backup);
}

// What a kill while appending leaves, then the player installs again: the
// good backup must not be replaced by one of the changed archive.
TEST_F(InstallTest, InstallingAgainAfterAnInterruptedInstallKeepsTheWayBack) {
  env.folder.AddGame(false);
  const Bytes game = env.folder.Read(fixture::kGameData);
  const Bytes system = env.folder.Read(fixture::kSystemData);
  ASSERT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
  const Bytes patched = env.folder.Read(fixture::kGameData);
  Bytes cut_short = game;
  cut_short.insert(cut_short.end(), patched.begin() + game.size(), patched.begin() + game.size() + 1000);
  env.folder.Write(fixture::kGameData, cut_short);
  env.folder.Write(fixture::kSystemData, system);
  env.folder.Remove(kSystemBackup);

  EXPECT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
  EXPECT_EQ(env.folder.Read(fixture::kGameData), patched);
  EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::Removed);
  EXPECT_EQ(env.folder.Read(fixture::kGameData), game);
  EXPECT_EQ(env.folder.Read(fixture::kSystemData), system);
  EXPECT_FALSE(env.folder.Exists(kGameBackup));
  EXPECT_FALSE(env.folder.Exists(kSystemBackup));
}

// The game or its launcher holds the archive: the player is told which
// file and what to do, no archive and no backup is written, not even the
// game data archive's, which comes first, and once the game is closed the
// install goes through.
TEST_F(InstallTest, AnArchiveThatCannotBeWrittenIsNamed) {
  env.folder.AddGame(false);
  const auto before = env.Snapshot();
  ObstaclePlatform held(env.platform(), fixture::kSystemData, FileErrorKind::SharingViolation);
  EXPECT_EQ(LockedInstall(held), InstallResult::InUse);
  EXPECT_EQ(env.platform().messages,
            std::vector<std::string>{cp1251::FromUtf16(
                u"Не удалось открыть для записи файл data\\SYSTEM00000.pac.\r\n"
                u"Закройте игру и её лаунчер и попробуйте ещё раз.")});
  EXPECT_EQ(env.Snapshot(), before);

  env.platform().messages.clear();
  EXPECT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
  EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::Removed);
  EXPECT_EQ(env.Snapshot(), before);
}

// Offsets are 32-bit: an archive that the data would push past 4 GiB is
// refused before any archive is written. The archive is sparse.
TEST_F(InstallTest, AnArchiveThatWouldOutgrowTheOffsetsIsRefused) {
  for (uint64_t length : {0xFFFFFFFFull - 100, 0x100000000ull, 0x100001000ull}) {
    env.folder.AddGame(false);
    ASSERT_EQ(truncate(env.folder.HostPath(fixture::kSystemData).c_str(), static_cast<off_t>(length)), 0);
    Bytes game = env.folder.Read(fixture::kGameData);
    env.platform().messages.clear();
    EXPECT_EQ(LockedInstall(env.platform()), InstallResult::Failed) << length;
    ASSERT_EQ(env.platform().messages.size(), 1u);
    EXPECT_NE(env.platform().messages[0].find("SYSTEM00000"), std::string::npos);
    EXPECT_EQ(env.folder.Read(fixture::kGameData), game);
    EXPECT_FALSE(env.folder.Exists(kGameBackup));
    EXPECT_FALSE(env.folder.Exists(kSystemBackup));
  }
}

}  // namespace

namespace {

// An archive one byte short of what the install left is not the
// translation as its backup recorded it: the status says the change was
// cut short, and a second install puts it back and installs anew instead of
// answering "already installed" over a table that points past the end.
TEST(InstallAgain, AnArchiveCutByOneByteIsNotTakenForInstalled) {
  TestEnv env{ShippedSets(SETS_DIR)};
  env.folder.AddGame(false);
  const auto original = env.Snapshot();
  ASSERT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
  const auto installed = env.Snapshot();
  fixture::Bytes cut = env.folder.Read(fixture::kGameData);
  cut.pop_back();
  env.folder.Write(fixture::kGameData, cut);

  for (const ArchiveReport& r : GameStatus(env.platform()))
    if (r.path == fixture::kGameData) EXPECT_EQ(int(r.status), int(ArchiveStatus::Interrupted));
  env.platform().messages.clear();
  EXPECT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
  EXPECT_TRUE(env.platform().messages.empty());
  EXPECT_EQ(env.Snapshot(), installed);
  EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::Removed);
  EXPECT_EQ(env.Snapshot(), original);
}

}  // namespace

namespace {

// The offsets hold exactly 2^32 - 1: an archive that grows to that length
// is installed, and one byte more is refused. Sparse archives.
TEST(InstallLimit, AnArchiveThatGrowsToExactlyTheLargestOffsetIsInstalled) {
  uint64_t appended = 0;
  {
    TestEnv env{ShippedSets(SETS_DIR)};
    env.folder.AddGame(false);
    const uint64_t before = std::filesystem::file_size(env.folder.HostPath(fixture::kSystemData));
    ASSERT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
    appended = std::filesystem::file_size(env.folder.HostPath(fixture::kSystemData)) - before;
  }
  ASSERT_GT(appended, 0u);
  for (const uint64_t grown : {0xFFFFFFFFull, 0x100000000ull}) {
    SCOPED_TRACE(grown);
    TestEnv env{ShippedSets(SETS_DIR)};
    env.folder.AddGame(false);
    const std::string system = env.folder.HostPath(fixture::kSystemData);
    const uint64_t length = grown - appended;
    ASSERT_EQ(truncate(system.c_str(), static_cast<off_t>(length)), 0);
    const InstallResult result = LockedInstall(env.platform());
    if (grown == 0xFFFFFFFFull) {
      EXPECT_EQ(result, InstallResult::Installed);
      EXPECT_EQ(std::filesystem::file_size(system), grown);
      EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::Removed);
    } else {
      EXPECT_EQ(result, InstallResult::Failed);
    }
    EXPECT_EQ(std::filesystem::file_size(system), length);
  }
}

}  // namespace
