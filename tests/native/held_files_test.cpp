#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "closing_message.h"
#include "cp1251.h"
#include "format_reader.h"
#include "forwarding_file.h"
#include "install.h"
#include "locked_run.h"
#include "obstacle_platform.h"
#include "recording_platform.h"
#include "restore.h"
#include "startup.h"
#include "test_env.h"

// The running game (or its launcher) holds an archive and lets nobody
// write it; a protected folder lets this user write nothing. Either way an
// install or a remove changes nothing at all, names the file with what to
// do, and once the obstacle is gone the same button finishes the job.
namespace {

using fixture::Bytes;

const std::u16string kCloseTheGame = u".\r\nЗакройте игру и её лаунчер и попробуйте ещё раз.";
const std::u16string kReadOnly =
    u": он помечен «только для чтения».\r\nСнимите эту отметку в свойствах файла и попробуйте ещё раз.";
const std::u16string kCannotReadBackup =
    u".\r\nЕсли это файл, разрешите его чтение и не удаляйте: по нему русификатор возвращает архив игры. "
    u"Если это не файл (папка, канал), уберите его. Затем попробуйте ещё раз.";
const std::u16string kNoRights =
    u": нет прав на запись (папка игры защищена от записи, или файл только для чтения).\r\n"
    u"Запустите русификатор от имени администратора (в Linux — от имени владельца папки игры).";

// No rights would help here: the window offers no run as administrator.
const std::u16string kReadOnlyDisk =
    u": диск, на котором он лежит, доступен только для чтения.\r\n"
    u"Скопируйте игру на диск, на который можно писать, или подключите этот диск для записи "
    u"и попробуйте ещё раз.";

struct Case {
  const char* path;
  FileErrorKind why;
  std::u16string message;
};

TEST(HeldFiles, AnInstallThatMeetsOneChangesNothingAndTheNextOneGoesThrough) {
  const Case cases[] = {
      {fixture::kSystemData, FileErrorKind::SharingViolation,
       u"Не удалось открыть для записи файл data\\SYSTEM00000.pac" + kCloseTheGame},
      {fixture::kDlc6, FileErrorKind::LockViolation,
       u"Не удалось открыть для записи файл DLC\\VSKFDLC000000006\\VSKFDLC00000000600000.pac" +
           kCloseTheGame},
      {fixture::kDlc6, FileErrorKind::AccessDenied,
       u"Не удалось открыть для записи файл DLC\\VSKFDLC000000006\\VSKFDLC00000000600000.pac" + kNoRights},
      {fixture::kGameData, FileErrorKind::ReadOnlyFile,
       u"Не удалось открыть для записи файл data\\GAME00000.pac" + kReadOnly},
      {fixture::kSystemData, FileErrorKind::ReadOnlyMedium,
       u"Не удалось открыть для записи файл data\\SYSTEM00000.pac" + kReadOnlyDisk},
      // The game data backup is written first and must go again.
      {".\\data\\SYSTEM00000.pac.jbak", FileErrorKind::AccessDenied,
       u"Не удалось открыть для записи файл data\\SYSTEM00000.pac.jbak" + kNoRights},
      {".\\data\\GAME00000.pac.jbak", FileErrorKind::ReadOnlyFile,
       u"Не удалось открыть для записи файл data\\GAME00000.pac.jbak" + kReadOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(int(c.why)));
    TestEnv env{ShippedSets(SETS_DIR)};
    env.folder.AddGame(true);
    const auto before = env.Snapshot();
    ObstaclePlatform obstacle(env.platform(), c.path, c.why);
    const InstallResult expected = c.why == FileErrorKind::AccessDenied ? InstallResult::NotPermitted
                                   : InUse(c.why)                       ? InstallResult::InUse
                                                                        : InstallResult::Failed;
    EXPECT_EQ(LockedInstall(obstacle), expected);
    EXPECT_EQ(env.platform().messages, std::vector<std::string>{cp1251::FromUtf16(c.message)});
    EXPECT_EQ(env.Snapshot(), before);

    env.platform().messages.clear();
    EXPECT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
    EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::Removed);
    EXPECT_TRUE(env.platform().messages.empty());
    EXPECT_EQ(env.Snapshot(), before);
  }
}

TEST(HeldFiles, ARemoveThatMeetsOneChangesNothingAndTheNextOneGoesThrough) {
  const Case cases[] = {
      {fixture::kSystemData, FileErrorKind::SharingViolation,
       u"Не удалось открыть для записи файл data\\SYSTEM00000.pac" + kCloseTheGame},
      {fixture::kDlc6, FileErrorKind::AccessDenied,
       u"Не удалось открыть для записи файл DLC\\VSKFDLC000000006\\VSKFDLC00000000600000.pac" + kNoRights},
      {fixture::kDlc6, FileErrorKind::ReadOnlyMedium,
       u"Не удалось открыть для записи файл DLC\\VSKFDLC000000006\\VSKFDLC00000000600000.pac" + kReadOnlyDisk},
      {".\\data\\SYSTEM00000.pac.jbak", FileErrorKind::AccessDenied,
       u"Не удалось открыть для чтения файл бэкапа data\\SYSTEM00000.pac.jbak" + kCannotReadBackup},
      // A read-only archive waits for its mark to go: the archives before
      // it are not put back meanwhile.
      {fixture::kSystemData, FileErrorKind::ReadOnlyFile,
       u"Не удалось открыть для записи файл data\\SYSTEM00000.pac" + kReadOnly},
      // Something in the archive's place may be taken away again.
      {fixture::kSystemData, FileErrorKind::NotAFile,
       u"Не удалось открыть для записи файл data\\SYSTEM00000.pac: на его месте не обычный файл "
       u"(папка, ссылка или устройство).\r\nУберите его оттуда и попробуйте ещё раз."},
      // A reason the host did not give, or too many open files: a retry may
      // read the backup, which is the only way back.
      {".\\DLC\\VSKFDLC000000006\\VSKFDLC00000000600000.pac.jbak", FileErrorKind::Generic,
       u"Не удалось открыть для чтения файл бэкапа DLC\\VSKFDLC000000006\\VSKFDLC00000000600000.pac.jbak" +
           kCannotReadBackup},
      {".\\data\\GAME00000.pac.jbak", FileErrorKind::TooManyOpenFiles,
       u"Не удалось открыть для чтения файл бэкапа data\\GAME00000.pac.jbak" + kCannotReadBackup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(int(c.why)));
    TestEnv env{ShippedSets(SETS_DIR)};
    env.folder.AddGame(true);
    const auto before = env.Snapshot();
    ASSERT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
    const auto installed = env.Snapshot();

    ObstaclePlatform obstacle(env.platform(), c.path, c.why);
    const RemoveResult expected = c.why == FileErrorKind::AccessDenied ? RemoveResult::NotPermitted
                                  : InUse(c.why)                       ? RemoveResult::InUse
                                                                       : RemoveResult::NothingChanged;
    EXPECT_EQ(LockedRemove(obstacle), expected);
    EXPECT_EQ(env.platform().messages, std::vector<std::string>{cp1251::FromUtf16(c.message)});
    EXPECT_EQ(env.Snapshot(), installed);
    EXPECT_TRUE(obstacle.Only("write").empty());

    env.platform().messages.clear();
    EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::Removed);
    EXPECT_TRUE(env.platform().messages.empty());
    EXPECT_EQ(env.Snapshot(), before);
  }
}

// The system data archive's table write fails, after the game data
// archive was changed: both go back, each in the remove's order (the old
// header on the disk before the cut, the archive closed before its backup
// goes), and the error goes on to the player.
TEST(HeldFiles, ALaterArchiveThatFailsPutsTheEarlierOnesBackInTheRemovesOrder) {
  // Fails the first write at the start of the file, the table's.
  class FailingTableWrite : public ForwardingFile {
   public:
    using ForwardingFile::ForwardingFile;
    void Write(const void* data, uint32_t n) override {
      if (position() == 0 && !failed_) {
        failed_ = true;
        throw FileError(FileErrorKind::HardIO, u"SYSTEM00000.pac");
      }
      ForwardingFile::Write(data, n);
    }

   private:
    bool failed_ = false;
  };
  class Host : public FaultPlatform {
   public:
    using FaultPlatform::FaultPlatform;
    Opened<UpdateFile> OpenSharedUpdate(const std::string& path) override {
      Opened<UpdateFile> opened = FaultPlatform::OpenSharedUpdate(path);
      if (path != fixture::kSystemData || !opened || seen_++) return opened;
      return std::make_unique<FailingTableWrite>(std::unique_ptr<UpdateFile>(std::move(opened)));
    }

   private:
    int seen_ = 0;
  };
  TestEnv env{ShippedSets(SETS_DIR)};
  env.folder.AddGame(false);
  const auto before = env.Snapshot();
  Host host(env.platform());
  RecordingPlatform recorder(host);
  EXPECT_THROW(LockedInstall(recorder), FileError);
  EXPECT_EQ(env.Snapshot(), before);

  for (const std::string path : {fixture::kGameData, fixture::kSystemData}) {
    SCOPED_TRACE(path);
    std::string key = path.substr(2);
    std::replace(key.begin(), key.end(), '\\', '/');
    const Bytes& original = before.at(key);
    const uint64_t h = TableSize(original);
    std::vector<std::string> tail;
    for (const std::string& line : recorder.log)
      if (line.find(" " + path) != std::string::npos && line.find(".jbak") == std::string::npos) tail.push_back(line);
    const std::vector<std::string> expected = {
        "write " + path + " " + std::to_string(h), "flush " + path,
        "set-length " + path + " " + std::to_string(original.size()), "flush " + path,
        "close " + path};
    ASSERT_GE(tail.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(tail.end() - expected.size(), tail.end()), expected);
    const auto last_close = std::find(recorder.log.rbegin(), recorder.log.rend(), "close " + path);
    const auto deleted = std::find(recorder.log.begin(), recorder.log.end(), "delete " + path + ".jbak");
    ASSERT_NE(deleted, recorder.log.end());
    EXPECT_LT(last_close.base() - 1, deleted);
  }

  // The player presses Install again, and then Remove.
  env.platform().messages.clear();
  EXPECT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
  EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::Removed);
  EXPECT_EQ(env.Snapshot(), before);
}

}  // namespace

namespace {

// A program that has one archive mapped, its handles closed: Windows lets
// the archive be written, but refuses to cut it shorter.
class MappedArchive : public FaultPlatform {
 public:
  MappedArchive(Platform& inner, std::string mapped, std::function<void()> at_message)
      : FaultPlatform(inner), mapped_(std::move(mapped)), at_message_(std::move(at_message)) {}

  std::vector<FileError> errors;

  void ShowFileError(const FileError& error) override {
    errors.push_back(error);
    at_message_();
  }
  void Message(std::string_view text_1251) override {
    FaultPlatform::Message(text_1251);
    at_message_();
  }

 protected:
  std::unique_ptr<ForwardingFile> Watch(std::unique_ptr<ForwardingFile> file, const std::string& path) override {
    if (path != mapped_) return file;
    return std::make_unique<RefusesCut>(std::move(file), path);
  }

 private:
  class RefusesCut : public ForwardingFile {
   public:
    RefusesCut(std::unique_ptr<ForwardingFile> inner, const std::string& path)
        : ForwardingFile(std::move(inner)), path_(cp1251::ToUtf16(path)) {}
    void SetLength(uint64_t length) override {
      if (length < Length()) throw FileError(FileErrorKind::SharingViolation, path_);
      ForwardingFile::SetLength(length);
    }

   private:
    std::u16string path_;
  };

  std::string mapped_;
  std::function<void()> at_message_;
};

}  // namespace

// The game maps an archive and no host saw it: the remove writes every old
// header before the first cut, so when the mapped archive's cut is refused
// every archive reads as its original, whenever the player looks (the
// messages included), and never the game half translated. Nothing is lost,
// and the next remove, once the game is closed, finishes the job.
TEST(HeldFiles, ACutThatAMappingRefusesLeavesEveryArchiveReadingAsItsOriginal) {
  for (const char* mapped : {fixture::kGameData, fixture::kSystemData, fixture::kDlc6}) {
    SCOPED_TRACE(mapped);
    TestEnv env{ShippedSets(SETS_DIR)};
    env.folder.AddGame(true);
    const auto before = env.Snapshot();
    ASSERT_EQ(LockedInstall(env.platform()), InstallResult::Installed);

    // Each archive starts with every byte of its original: its table is
    // the original's, and whatever follows it nothing points at.
    int looks = 0;
    auto every_archive_reads_as_original = [&] {
      ++looks;
      for (const char* path : {fixture::kGameData, fixture::kSystemData, fixture::kDlc6}) {
        std::string key = std::string(path).substr(2);
        std::replace(key.begin(), key.end(), '\\', '/');
        const Bytes& original = before.at(key);
        const Bytes now = env.folder.Read(path);
        EXPECT_TRUE(now.size() >= original.size() && std::equal(original.begin(), original.end(), now.begin()))
            << path << " does not read as its original";
      }
    };
    MappedArchive host(env.platform(), mapped, every_archive_reads_as_original);
    EXPECT_EQ(LockedRemove(host), RemoveResult::LeftInUse);
    EXPECT_EQ(looks, 1);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(cp1251::FromUtf16(host.errors[0].Message()),
              cp1251::FromUtf16(u"Файл " + cp1251::ToUtf16(mapped) +
                                u" занят другой программой. Закройте игру и её лаунчер и повторите."));
    EXPECT_EQ(std::string(ClosingMessage(RemoveResult::LeftInUse)),
              cp1251::FromUtf16(u"Русификатор удалён не до конца, но ничего не потеряно: все архивы игры уже "
                                u"читаются как оригиналы, а их бэкапы сохранены.\r\n"
                                u"Закройте игру и нажмите «Удалить» ещё раз: русификатор закончит удаление."));
    every_archive_reads_as_original();
    EXPECT_TRUE(env.folder.Exists(std::string(mapped) + ".jbak"));

    // The game closed, the player presses Remove again.
    EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::Removed);
    EXPECT_TRUE(env.platform().messages.empty());
    EXPECT_EQ(env.Snapshot(), before);
  }
}

namespace {

// A host that sees the game running, as the Win32 host sees its process
// or the Restart Manager names the programs that use its archives.
class GameRuns : public RecordingPlatform {
 public:
  using RecordingPlatform::RecordingPlatform;

  std::vector<std::string> running;
  std::string asked_for;
  std::vector<std::string> asked_about;

  std::vector<std::string> ProgramsUsingGame(std::string_view game_executable,
                                             const std::vector<std::string>& paths) override {
    asked_for = game_executable;
    asked_about = paths;
    return running;
  }
};

const std::vector<std::string> kEveryArchive = {
    ".\\data\\GAME00000.pac",
    ".\\data\\GAME00001.pac",
    ".\\data\\SYSTEM00000.pac",
    ".\\DLC\\VSKFDLC000000007\\DL0100000.pac",
    ".\\DLC\\VSKFDLC000000008\\DL0200000.pac",
    ".\\DLC\\VSKFDLC000000009\\DL0300000.pac",
    ".\\DLC\\VSKFDLC000000006\\VSKFDLC00000000600000.pac",
};

}  // namespace

// While the host sees the game running (or a program using its archives),
// the install and the remove change nothing, write nothing and name what
// runs; once it ends the same step goes through.
TEST(HeldFiles, WhileTheGameRunsNothingChangesAndTheProgramsAreNamed) {
  struct Running {
    std::vector<std::string> programs;
    std::u16string named;
  };
  const Running cases[] = {
      {{"VelmoriaSkyforge.exe"}, u"VelmoriaSkyforge.exe"},
      {{"Velmoria Skyforge", cp1251::FromUtf16(u"Лаунчер")}, u"Velmoria Skyforge, Лаунчер"},
  };
  for (const Running& c : cases) {
    SCOPED_TRACE(cp1251::ToUtf8(c.programs[0]));
    const std::string told = cp1251::FromUtf16(
        u"Закройте игру: сейчас работает " + c.named +
        u". Пока игра или другая программа держит её архивы, русификатор их не меняет; ничего не изменено.\r\n"
        u"Закройте эти программы (игру и её лаунчер) и попробуйте ещё раз.");
    TestEnv env{ShippedSets(SETS_DIR)};
    env.folder.AddGame(true);
    const auto before = env.Snapshot();
    GameRuns game(env.platform());
    game.running = c.programs;

    EXPECT_EQ(LockedInstall(game), InstallResult::InUse);
    EXPECT_EQ(env.platform().messages, std::vector<std::string>{told});
    EXPECT_EQ(game.asked_for, "VelmoriaSkyforge.exe");
    EXPECT_EQ(game.asked_about, kEveryArchive);
    EXPECT_TRUE(game.Only("write").empty());
    EXPECT_TRUE(game.Only("create").empty());
    EXPECT_EQ(env.Snapshot(), before);
    EXPECT_EQ(std::string(ClosingMessage(InstallResult::InUse)),
              cp1251::FromUtf16(u"Русификатор не установлен: игра осталась как была.\r\n"
                                u"Закройте игру и попробуйте ещё раз."));
    EXPECT_EQ(ExitCodeOf(InstallResult::InUse), ExitCode::Failed);

    // The game ends; the same install goes through, and the game is run
    // again before the remove.
    game.running.clear();
    env.platform().messages.clear();
    ASSERT_EQ(LockedInstall(game), InstallResult::Installed);
    const auto installed = env.Snapshot();
    game.running = c.programs;
    game.log.clear();
    EXPECT_EQ(LockedRemove(game), RemoveResult::InUse);
    EXPECT_EQ(env.platform().messages, std::vector<std::string>{told});
    EXPECT_TRUE(game.Only("write").empty());
    EXPECT_TRUE(game.Only("set-length").empty());
    EXPECT_TRUE(game.Only("delete").empty());
    EXPECT_EQ(env.Snapshot(), installed);
    EXPECT_EQ(std::string(ClosingMessage(RemoveResult::InUse)),
              cp1251::FromUtf16(u"Русификатор не удалён, но ничего не потеряно: игра осталась как была.\r\n"
                                u"Закройте игру и попробуйте ещё раз."));
    EXPECT_EQ(ExitCodeOf(RemoveResult::InUse), ExitCode::RemoveFailed);

    game.running.clear();
    env.platform().messages.clear();
    EXPECT_EQ(LockedRemove(game), RemoveResult::Removed);
    EXPECT_TRUE(env.platform().messages.empty());
    EXPECT_EQ(env.Snapshot(), before);

    // With nothing to remove the running game is no obstacle.
    game.running = c.programs;
    EXPECT_EQ(LockedRemove(game), RemoveResult::NothingInstalled);
    EXPECT_TRUE(env.platform().messages.empty());
  }
}
