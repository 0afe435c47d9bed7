// vlmskf-rus run as a player or a script runs it: a separate process with
// a game folder argument, judged by its exit status, its two output
// streams and the files it leaves.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "archive_check.h"
#include "cp1251.h"
#include "game_fixture.h"
#include "le.h"
#include "posix_platform.h"
#include "startup.h"

// POSIX leaves this declaration to the program. Run walks the array, which ends with a null
// pointer, to hand the test's own environment on to the child.
extern char** environ;

using fixture::Bytes;

namespace {

// What one run of the tool left behind. The status stays -1 when the process could not be started
// or was ended by a signal; a real exit status lies between 0 and 255, so -1 never passes for one.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Slurp(const std::string& path) {
  Bytes bytes = fixture::ReadHostFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// waitpid gives the exit status as a plain int, so an expected ExitCode is brought to the same
// type before the two are compared.
int Code(ExitCode code) { return static_cast<int>(code); }

// A scratch folder that holds the game folder "моя игра" (non-ASCII, with a
// space), from which the tool is started.
class ToolTest : public ::testing::Test {
 protected:
  // Builds the game under the scratch folder and then reads three of its archives back. These
  // bytes are the yardstick for the whole fixture: ExpectAll classifies against them, and the
  // tests that loop over several cases write them back between rounds.
  ToolTest() : game_(scratch_.root() + "/моя игра") {
    game_.AddGame(true);
    for (const char* path : {fixture::kGameData, fixture::kSystemData, fixture::kDlc6})
      originals_[path] = game_.Read(path);
  }

  // Starts the tool, waits for it to end and returns its status and both streams. The streams go
  // to files in the scratch folder rather than to pipes, so a long message cannot fill a pipe and
  // block the child. The files lie outside the game folder, so Snapshot does not see them, and
  // they are deleted before the return.
  Outcome Run(const std::vector<std::string>& args) {
    const std::string out = scratch_.root() + "/.out", err = scratch_.root() + "/.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The child starts in the scratch folder, which is what lets a test pass a relative folder
    // such as "моя игра". The actions are carried out before the program is executed, so the test
    // process keeps its own working folder.
    posix_spawn_file_actions_addchdir_np(&actions, scratch_.root().c_str());
    std::vector<char*> argv{const_cast<char*>(VLMSKF_RUS)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The single-instance lock lives in XDG_RUNTIME_DIR: each test has its
    // own, so that tests running side by side do not turn each other away.
    std::vector<std::string> variables{"XDG_RUNTIME_DIR=" + scratch_.root()};
    // The inherited XDG_RUNTIME_DIR is dropped, since with two entries of one name it would be
    // unclear which the tool reads. The 16 characters compared include the equals sign, so a
    // variable whose name merely begins the same way is kept.
    for (char** v = environ; *v; ++v)
      if (std::string_view(*v).substr(0, 16) != "XDG_RUNTIME_DIR=") variables.push_back(*v);
    // The pointers are taken only once the list of variables is complete: a later push_back could
    // move the strings and leave envp pointing at freed memory. argv likewise points into args,
    // which outlives the spawn.
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    pid_t pid;
    Outcome outcome;
    // posix_spawn returns an error number instead of setting errno, and pid is meaningful only
    // when it returns 0. The wait has no time limit, so a tool that hangs also hangs the test.
    if (posix_spawn(&pid, VLMSKF_RUS, &actions, nullptr, argv.data(), envp.data()) == 0) {
      int status;
      if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.out = Slurp(out);
    outcome.err = Slurp(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return outcome;
  }

  std::string Folder() const { return game_.root(); }

  // Every file of the game folder, to see that nothing changed.
  std::map<std::string, Bytes> Snapshot() const {
    std::map<std::string, Bytes> files;
    // Only regular files are read. A pipe is passed over, because opening one for reading would
    // block until somebody writes to it; an empty folder also leaves no trace in the map. Backups
    // are included, so comparing two snapshots shows files added, removed or changed.
    for (const auto& e : std::filesystem::recursive_directory_iterator(game_.root()))
      if (e.is_regular_file()) files[e.path().string()] = fixture::ReadHostFile(e.path().string());
    return files;
  }

  // Classifies each of the three archives against its original bytes. States are compared as text
  // so that a mismatch prints their names, and the failure is not fatal, so one wrong archive does
  // not hide the others.
  void ExpectAll(ArchiveState state) {
    for (const auto& [path, bytes] : originals_)
      EXPECT_STREQ(ToString(Classify(game_, path, bytes)), ToString(state)) << path;
  }

  // Declared before game_, because members are built in order of declaration and the path of game_
  // is made from the root of scratch_. Destruction runs the other way, so the game folder goes
  // first.
  fixture::GameFolder scratch_;
  fixture::GameFolder game_;
  std::map<std::string, Bytes> originals_;
};

TEST_F(ToolTest, InstallsSilentlyIntoTheFolderGiven) {
  // One game folder spelled four ways: absolute, relative, with a leading dot and a trailing
  // slash, and by way of the parent folder. The last steps out of the scratch folder and back in
  // by its name.
  const std::vector<std::string> folders = {Folder(), "моя игра", "./моя игра/", "../" +
      std::filesystem::path(scratch_.root()).filename().string() + "/моя игра"};
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    // Each spelling has to start from an untouched game. With the archives and backups of the
    // previous round still there, the install would end with AlreadyInstalled instead.
    for (const auto& [path, bytes] : originals_) {
      game_.Write(path, bytes);
      game_.Remove(path + ".jbak");
    }
    Outcome outcome = Run({"install", folder});
    EXPECT_EQ(outcome.status, Code(ExitCode::Installed));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, "");
    ExpectAll(ArchiveState::Patched);
  }
}

TEST_F(ToolTest, AWrongFolderIsRefusedByEveryCommand) {
  // Gives the list below an existing path that is not a folder. It is written before the snapshot,
  // so it counts as part of the state that must not change.
  game_.Write(".\\data\\plain file", {1});
  const std::vector<std::string> folders = {scratch_.root(), scratch_.root() + "/нет такой",
                                            Folder() + "/data/plain file", ""};
  const auto before = Snapshot();
  for (const char* command : {"install", "remove", "status", "check-sets"}) {
    for (const std::string& folder : folders) {
      SCOPED_TRACE(std::string(command) + " " + folder);
      Outcome outcome = Run({command, folder});
      EXPECT_EQ(outcome.status, Code(ExitCode::WrongPath));
      EXPECT_EQ(outcome.err, "Неверный путь!\n");
      EXPECT_EQ(outcome.out, "");
    }
  }
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(ToolTest, ASecondInstallFindsTheTranslationInstalled) {
  ASSERT_EQ(Run({"install", Folder()}).status, Code(ExitCode::Installed));
  const auto installed = Snapshot();
  // The message is compared byte for byte, so both the \r\n inside it and the single \n at its end
  // count. The snapshot shows that the refused install touched neither the translated archives nor
  // their backups.
  Outcome outcome = Run({"install", Folder()});
  EXPECT_EQ(outcome.status, Code(ExitCode::AlreadyInstalled));
  EXPECT_EQ(outcome.err,
            "Похоже, что русификатор уже установлен.\r\n"
            "Воспользуйтесь кнопкой 'удалить', чтобы удалить его.\n");
  EXPECT_EQ(Snapshot(), installed);
}

TEST_F(ToolTest, AFailedInstallSaysWhyAndLeavesTheGameAsItWas) {
  const std::string blocked = game_.HostPath(".\\data\\GAME00000.pac.jbak");
  // A folder where the backup of the game data belongs makes the install fail.
  std::filesystem::create_directory(blocked);
  Outcome outcome = Run({"install", Folder()});
  EXPECT_EQ(outcome.status, Code(ExitCode::Failed));
  EXPECT_EQ(outcome.err, blocked + " — не обычный файл (папка, канал, сокет или устройство). "
                                   "Уберите его оттуда и повторите.\n");
  // Deletes the folder only while it is empty: had the tool put something inside, this call would
  // throw and fail the test.
  std::filesystem::remove(blocked);
  ExpectAll(ArchiveState::Original);
}

TEST_F(ToolTest, ASecondInstanceIsTurnedAway) {
  // The tool takes the executable's lock, in the same runtime folder.
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  // Copied into a string, because the pointer from getenv may no longer be valid after setenv. An
  // unset variable and an empty one both give "", so the restoring line looks at the pointer to
  // tell them apart.
  const std::string previous = runtime_dir ? runtime_dir : "";
  setenv("XDG_RUNTIME_DIR", scratch_.root().c_str(), 1);
  // Plays the other running copy. The object must live until the end of the test, while the
  // changed environment is needed only for taking the lock and is put back before the assertion,
  // which could leave the test early.
  PosixPlatform first;
  const bool locked = first.AcquireSingleInstanceLock(kSingleInstanceMutex);
  runtime_dir ? setenv("XDG_RUNTIME_DIR", previous.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
  ASSERT_TRUE(locked);
  for (const char* command : {"install", "remove"}) {
    Outcome outcome = Run({command, Folder()});
    EXPECT_EQ(outcome.status, Code(ExitCode::AlreadyRunning)) << command;
    EXPECT_EQ(outcome.err, "Уже запущено!\n") << command;
  }
  ExpectAll(ArchiveState::Original);
}

TEST_F(ToolTest, RemoveGivesBackEveryArchive) {
  ASSERT_EQ(Run({"install", "моя игра"}).status, Code(ExitCode::Installed));
  Outcome outcome = Run({"remove", "моя игра"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "Удаление успешно произведено!\n");
  ExpectAll(ArchiveState::Original);
}

// A backup that does not match an archive that holds no translation (the
// game replaced it) is discarded, and the translation is out all the same;
// an archive that is gone leaves only the game's file check.
TEST_F(ToolTest, AFailedRemoveSaysWhy) {
  // One way to spoil an installed game, with the exact error text and exit status that remove must
  // then give.
  struct Case {
    std::function<void()> make;
    std::string err;
    int status;
  };
  const Case cases[] = {
      {[&] { game_.Write(fixture::kSystemData, fixture::MakeArchive(fixture::SystemDataEntries(), 9)); },
       "Файл бэкапа не соответствует файлу игры!\nУдаление успешно произведено!\n", 0},
      {[&] { game_.Remove(fixture::kSystemData); },
       "Нет файла игры data\\SYSTEM00000.pac, а его бэкап есть: вернуть этот архив нечем.\n"
       "Вас спасет только проверка кэша!\n",
       Code(ExitCode::RemoveFailed)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    // Starts each case with original archives, so the install that follows succeeds whatever the
    // previous case replaced or deleted.
    for (const auto& [path, bytes] : originals_) game_.Write(path, bytes);
    ASSERT_EQ(Run({"install", Folder()}).status, Code(ExitCode::Installed));
    c.make();
    Outcome outcome = Run({"remove", Folder()});
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, c.err);
    // The others are restored all the same.
    EXPECT_EQ(game_.Read(fixture::kGameData), originals_.at(fixture::kGameData));
  }
}

TEST_F(ToolTest, StatusNamesTheStateOfEveryArchive) {
  // An absent archive is no fault in itself: four of the seven lines say "нет" and the status is
  // still 0. The whole output is compared, so the order of the archives is checked too.
  Outcome fresh = Run({"status", Folder()});
  EXPECT_EQ(fresh.status, 0);
  EXPECT_EQ(fresh.out,
            "data/GAME00000.pac: оригинал\n"
            "data/GAME00001.pac: нет\n"
            "data/SYSTEM00000.pac: оригинал\n"
            "DLC/VSKFDLC000000007/DL0100000.pac: нет\n"
            "DLC/VSKFDLC000000008/DL0200000.pac: нет\n"
            "DLC/VSKFDLC000000009/DL0300000.pac: нет\n"
            "DLC/VSKFDLC000000006/VSKFDLC00000000600000.pac: оригинал\n");
  EXPECT_EQ(fresh.err, "");

  const char* kBackup = ".\\data\\GAME00000.pac.jbak";
  // A change made after a complete install, the text expected for GAME00000.pac and the exit
  // status. Status 0 is left for the untouched install and for an archive that is gone together
  // with its backup; the other rows give 1.
  struct Case {
    std::function<void()> make;
    std::string line;
    int status;
  };
  const Case cases[] = {
      {[] {}, "русифицирован; бэкап возвращает оригинал", 0},
      {[&] {
         // The original bytes with one zero added: no longer the original, yet not the finished
         // translation. The backup still matches what lies under the addition, so the report calls
         // it an interrupted install that the backup can undo.
         Bytes cut = originals_.at(fixture::kGameData);
         cut.push_back(0);
         game_.Write(fixture::kGameData, cut);
       },
       "установка прервана; бэкап возвращает оригинал (выполните remove)", 1},
      {[&] { game_.Write(fixture::kGameData, fixture::MakeArchive(fixture::GameDataEntries(), 9)); },
       "бэкап не соответствует архиву", 1},
      {[&] { game_.Remove(kBackup); },
       "русифицирован, но бэкапа, который вернул бы оригинал, нет: remove и install не помогут, "
       "нужна проверка файлов игры",
       1},
      {[&] {
         // With the archive removed, writing a file "in-the-way" below its name turns that name
         // into a folder, which exists but cannot be opened as an archive. The backup row further
         // down uses the same device.
         game_.Remove(fixture::kGameData);
         game_.Write(std::string(fixture::kGameData) + "\\in-the-way", {1});
       },
       "не открывается", 1},
      {[&] { game_.Remove(fixture::kGameData); },
       "архива нет, но есть его бэкап: remove не пройдёт, нужна проверка файлов игры", 1},
      {[&] {
         game_.Remove(kBackup);
         game_.Write(std::string(kBackup) + "\\in-the-way", {1});
       },
       "бэкап не открывается: remove не пройдёт", 1},
      {[&] {
         game_.Remove(fixture::kGameData);
         game_.Remove(kBackup);
       },
       "нет", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    for (const auto& [path, bytes] : originals_) {
      // Removed before being written, because an earlier row may have left a folder where the
      // archive belongs. The backup goes as well, or the install would not start from a fresh
      // game.
      game_.Remove(path);
      game_.Write(path, bytes);
      game_.Remove(path + ".jbak");
    }
    ASSERT_EQ(Run({"install", Folder()}).status, Code(ExitCode::Installed));
    c.make();
    const auto before = Snapshot();
    Outcome outcome = Run({"status", Folder()});
    EXPECT_EQ(outcome.status, c.status);
    // Only the first line, that of GAME00000.pac, is compared, since each row changes nothing but
    // that archive or its backup. The snapshot after it shows that status only reads.
    EXPECT_EQ(outcome.out.substr(0, outcome.out.find('\n')), "data/GAME00000.pac: " + c.line);
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(ToolTest, CheckSetsReportsEachSetAgainstTheGame) {
  Outcome fits = Run({"check-sets", Folder()});
  EXPECT_EQ(fits.status, 0);
  EXPECT_EQ(fits.err, "");
  // A result of 0 from find means the output begins with this text. The number of bytes is left
  // out of the comparison, while the later searches start with \n so that they match only at the
  // start of a line.
  EXPECT_EQ(fits.out.find("Набор 129, data/GAME00000.pac: замен: 193; будет дописано байт: "), 0u);
  EXPECT_NE(fits.out.find("\nНабор 130, data/SYSTEM00000.pac: замен: 4; "), std::string::npos);
  EXPECT_NE(fits.out.find("\nНабор 135, DLC/VSKFDLC000000006/VSKFDLC00000000600000.pac: замен: 2; "),
            std::string::npos);

  std::vector<fixture::Entry> entries = fixture::GameDataEntries();
  // Changes only letter case, which is enough for replacement #1 to be skipped: names of entries
  // are matched exactly here, unlike the names of files on disk.
  entries[304].name = "event\\script\\0001\\MAIN.cl3";
  // After the swap, entry 310 carries the name that replacement #2 looks for and entry 305 the one
  // for #7. Both must follow the name, so #2 goes from its stored target 305 to 310, and #7 from
  // 310 to 305.
  std::swap(entries[305].name, entries[310].name);
  game_.Write(fixture::kGameData, fixture::MakeArchive(entries, 1));
  game_.Remove(fixture::kDlc6);
  const auto before = Snapshot();
  Outcome misfits = Run({"check-sets", Folder()});
  EXPECT_EQ(misfits.status, Code(ExitCode::Failed));
  // Cuts the output off where set 130 begins, so that the three lines looked for next are known to
  // belong to set 129.
  const std::string game = misfits.out.substr(0, misfits.out.find("Набор 130"));
  EXPECT_NE(game.find("\n  пропущена, в архиве нет такого имени: #1 event\\script\\0001\\main.cl3\n"),
            std::string::npos) << game;
  EXPECT_NE(game.find("\n  по имени: #2 event\\script\\0002\\main.cl3 (записана цель 305, ляжет в запись 310)\n"),
            std::string::npos) << game;
  EXPECT_NE(game.find("\n  по имени: #7 event\\script\\0007\\main.cl3 (записана цель 310, ляжет в запись 305)\n"),
            std::string::npos) << game;
  EXPECT_NE(misfits.out.find("\nНабор 135, DLC/VSKFDLC000000006/VSKFDLC00000000600000.pac: архива нет, "
                             "набор не применяется\n"),
            std::string::npos);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(ToolTest, HelpAndUsage) {
  Outcome help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.find("vlmskf-rus — русификатор"), 0u);
  for (const char* command : {"install ПАПКА", "remove ПАПКА", "status ПАПКА", "check-sets ПАПКА"})
    EXPECT_NE(help.out.find(command), std::string::npos) << command;

  // In turn: no command at all, a command without its folder, an unknown command, and one argument
  // too many. Each must end with 64 and print the usage to the error stream alone.
  const std::vector<std::vector<std::string>> wrong = {
      {}, {"install"}, {"uninstall", Folder()}, {"install", Folder(), "extra"}};
  for (const auto& args : wrong) {
    Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 64);
    EXPECT_EQ(outcome.err.find("Использование: vlmskf-rus"), 0u);
    EXPECT_EQ(outcome.out, "");
  }
  ExpectAll(ArchiveState::Original);
}

// What players' folders hold besides plain files, and what else may be at
// work in them: each row a folder, what the tool then says, its exit status
// and the files it leaves; and then what the player does next, once the
// hazard is gone: install and remove.
TEST_F(ToolTest, HostileFoldersAreRefusedWithTheReasonAndLeftAsTheyWere) {
  const std::string outside = scratch_.root() + "/precious.txt";
  const std::string game_backup = game_.HostPath(".\\data\\GAME00000.pac.jbak");
  const std::string game_data = game_.HostPath(fixture::kGameData);
  const std::string system_data = game_.HostPath(fixture::kSystemData);
  // mkfifo fails if the name is taken, so whatever is there is removed first; removing a missing
  // file does no harm. A failed assertion in this lambda returns only from the lambda, and the row
  // would then go on.
  const auto fifo = [](const std::string& path) {
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  };
  // A sparse archive of the given length whose header counts `entries`.
  const auto sparse = [&](uint64_t length, uint32_t entries) {
    Bytes head = originals_.at(fixture::kGameData);
    // The number of entries stands at offset 12 of the header as a 32-bit little-endian value.
    // Only that field is changed, and truncate then stretches the file with a hole that reads as
    // zeros and takes up no disk space. For 14913081 entries the table ends at 4294967348, which
    // would wrap round to 52 in 32 bits.
    StoreLE32(head.data() + 12, entries);
    game_.Write(fixture::kGameData, head);
    ASSERT_EQ(::truncate(game_data.c_str(), static_cast<off_t>(length)), 0);
  };
  // Both stand outside the rows so that the lock taken by the last row lasts through the runs of
  // the tool and ends at held.reset(). For the other rows that reset does nothing.
  PosixPlatform other_program;
  std::unique_ptr<FolderLock> held;
  // Every file's length and head: the sparse archives are too big to read.
  const auto listing = [&] {
    std::map<std::string, std::pair<uintmax_t, std::string>> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(game_.root())) {
      if (!e.is_regular_file()) continue;
      // Compares at most the first 64 KiB of a file, which takes in the header, together with its
      // full length. For a shorter file gcount gives the bytes really read, and the string is cut
      // to that.
      std::string head(64 * 1024, '\0');
      std::ifstream in(e.path(), std::ios::binary);
      in.read(head.data(), static_cast<std::streamsize>(head.size()));
      head.resize(static_cast<size_t>(in.gcount()));
      files[e.path().string()] = {e.file_size(), head};
    }
    return files;
  };

  // One hazard to set up in a fresh game, with the exact error text and the exit status that
  // install must give.
  struct Row {
    const char* what;
    std::function<void()> make;
    std::string err;
    int status;
  };
  const Row rows[] = {
      {"a pipe for the system data archive", [&] { fifo(system_data); },
       "Не удалось открыть файл SYSTEM00000\n", 1},
      {"a pipe at the game data backup", [&] { fifo(game_backup); },
       game_backup + " — не обычный файл (папка, канал, сокет или устройство). Уберите его оттуда и повторите.\n", 1},
      {"a link at the game data backup to a file outside the folder",
       [&] { std::filesystem::create_symlink(outside, game_backup); },
       game_backup + " — ссылка на другой файл, а русификатор через ссылки не пишет. "
                     "Удалите ссылку и повторите.\n", 1},
      {"a link at the game data backup to the archive itself",
       [&] { std::filesystem::create_symlink("GAME00000.pac", game_backup); },
       game_backup + " — ссылка на другой файл, а русификатор через ссылки не пишет. "
                     "Удалите ссылку и повторите.\n", 1},
      {"a folder in place of the game data archive",
       [&] {
         std::filesystem::remove(game_data);
         std::filesystem::create_directory(game_data);
       },
       "Не удалось открыть файл GAME00000\n", 1},
      // Its table, 20 + 288 * 14913081 bytes, fits the file, but not in 32 bits.
      {"a game data archive of 4.3 GB", [&] { sparse(4'300'000'000ull, 14'913'081); },
       "Файл GAME00000 занимает 4 ГБ или больше, а архивы игры меньше: он повреждён. "
       "Проверьте целостность файлов игры.\n", 1},
      {"a table of 4000000 records in a 1.2 GB archive", [&] { sparse(1'200'000'000ull, 4'000'000); },
       "Файл GAME00000 повреждён: в его заголовке больше записей, чем бывает в архивах игры.\n", 1},
      {"another program at work in the folder",
       [&] {
         // The lock takes the path in CP1251, so the UTF-8 host path, with its Cyrillic folder
         // name, goes through UTF-16 first.
         held = other_program.LockGameFolder(cp1251::FromUtf16(cp1251::Utf8ToUtf16(game_data)));
         ASSERT_TRUE(held);
       },
       "Уже запущено!\n", Code(ExitCode::AlreadyRunning)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove_all(game_.root());
    game_.AddGame(true);
    // Lands beside the game folder, since the path climbs out of it. One row points a link at this
    // file, and its contents are checked after each install to show that nothing was written
    // through the link.
    game_.Write("..\\precious.txt", {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'});
    row.make();
    const auto before = listing();
    Outcome outcome = Run({"install", Folder()});
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.err, row.err);
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(Slurp(outside), "precious");
    // The refusal has to come before the first change: even when the trouble lies with the game
    // data, no backup of the system data may have been made.
    EXPECT_FALSE(std::filesystem::exists(game_.HostPath(".\\data\\SYSTEM00000.pac.jbak")));
    // The status report looks at the same files and must not hang on them.
    EXPECT_GE(Run({"status", Folder()}).status, 0);

    held.reset();
    std::filesystem::remove_all(game_.root());
    game_.AddGame(true);
    ASSERT_EQ(Run({"install", Folder()}).status, 0);
    ASSERT_EQ(Run({"remove", Folder()}).status, 0);
    ExpectAll(ArchiveState::Original);
  }
}

// A remove that meets another program, or a backup that is a pipe, says so
// and gives back what it can; once the hazard is gone, a remove finishes.
TEST_F(ToolTest, AHostileRemoveSaysWhyAndTheNextOneFinishes) {
  ASSERT_EQ(Run({"install", Folder()}).status, 0);
  PosixPlatform other_program;
  // This lock is on the game folder, and nobody holds the single-instance lock here. The refusal
  // therefore comes from the folder lock alone, and with AlreadyRunning rather than RemoveFailed.
  std::unique_ptr<FolderLock> held = other_program.LockGameFolder(
      cp1251::FromUtf16(cp1251::Utf8ToUtf16(game_.HostPath(fixture::kGameData))));
  ASSERT_TRUE(held);
  const auto installed = Snapshot();
  Outcome busy = Run({"remove", Folder()});
  EXPECT_EQ(busy.status, Code(ExitCode::AlreadyRunning));
  EXPECT_EQ(busy.err, "Уже запущено!\n");
  EXPECT_EQ(Snapshot(), installed);
  held.reset();

  const std::string system_backup = game_.HostPath(".\\data\\SYSTEM00000.pac.jbak");
  // Read while the backup is still a regular file; these are the bytes put back after the pipe has
  // been tried.
  const Bytes backup = fixture::ReadHostFile(system_backup);
  std::filesystem::remove(system_backup);
  ASSERT_EQ(::mkfifo(system_backup.c_str(), 0644), 0);
  Outcome pipe = Run({"remove", Folder()});
  EXPECT_EQ(pipe.status, Code(ExitCode::RemoveFailed));
  EXPECT_EQ(pipe.err,
            "Не удалось открыть для чтения файл data\\SYSTEM00000.pac.jbak: на его месте не обычный файл "
            "(папка, ссылка или устройство).\r\nУберите его оттуда и попробуйте ещё раз.\n"
            "Вас спасет только проверка кэша!\n");
  // One backup that cannot be read does not stop the others: the game data is already restored,
  // though the command as a whole reports failure.
  EXPECT_EQ(game_.Read(fixture::kGameData), originals_.at(fixture::kGameData));

  // The pipe must go before the backup is written again, since opening a pipe for writing blocks
  // until there is a reader. The last remove then finds the game data already original and has
  // only the system data to restore.
  std::filesystem::remove(system_backup);
  game_.Write(".\\data\\SYSTEM00000.pac.jbak", backup);
  ASSERT_EQ(Run({"remove", Folder()}).status, 0);
  ExpectAll(ArchiveState::Original);
}

// Wine and Proton find names whatever their letter case, so a folder the
// executable installed into may spell them otherwise than the catalogue.
TEST_F(ToolTest, NamesInAnotherLetterCaseAreInstalledAndRemoved) {
  const std::string dlc = game_.HostPath(fixture::kDlc6);
  // Keeps the folder part up to and including the last slash and changes only the file name, so
  // the archive stays where it was under a lower-case name.
  const std::string lower = dlc.substr(0, dlc.rfind('/') + 1) + "vskfdlc00000000600000.pac";
  std::filesystem::rename(dlc, lower);
  std::filesystem::rename(game_.HostPath(".\\data"), game_.HostPath(".\\Data"));
  ASSERT_EQ(Run({"install", Folder()}).status, 0);
  // A new file takes its name as the catalogue spells it, as under Wine.
  const std::string dlc_backup = dlc.substr(0, dlc.rfind('/') + 1) + "VSKFDLC00000000600000.pac.jbak";
  // The translated archive is longer than the original, so growth under the lower-case name shows
  // that the install changed the existing file and did not create a second one beside it.
  EXPECT_GT(fixture::ReadHostFile(lower).size(), originals_.at(fixture::kDlc6).size());
  EXPECT_TRUE(std::filesystem::exists(dlc_backup));
  EXPECT_TRUE(std::filesystem::exists(game_.HostPath(".\\Data\\GAME00000.pac.jbak")));
  EXPECT_EQ(Run({"status", Folder()}).status, 0);

  Outcome removed = Run({"remove", Folder()});
  EXPECT_EQ(removed.status, 0);
  EXPECT_EQ(removed.err, "Удаление успешно произведено!\n");
  EXPECT_EQ(fixture::ReadHostFile(lower), originals_.at(fixture::kDlc6));
  EXPECT_EQ(game_.Read(".\\Data\\GAME00000.pac"), originals_.at(fixture::kGameData));
  EXPECT_EQ(game_.Read(".\\Data\\SYSTEM00000.pac"), originals_.at(fixture::kSystemData));
  EXPECT_FALSE(std::filesystem::exists(dlc_backup));
}

// Two copies of the tool whose single-instance locks live apart still
// meet at the game folder.
TEST_F(ToolTest, TwoToolsAtOnceInstallOnce) {
  // Which tool gets ahead depends on timing, so the race is run ten times, each on a newly built
  // game.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    std::filesystem::remove_all(game_.root());
    game_.AddGame(true);
    std::vector<pid_t> pids;
    for (int i = 0; i < 2; ++i) {
      const std::string runtime = scratch_.root() + "/runtime" + std::to_string(i);
      std::filesystem::create_directories(runtime);
      const std::string variable = "XDG_RUNTIME_DIR=" + runtime;
      char* argv[] = {const_cast<char*>(VLMSKF_RUS), const_cast<char*>("install"),
                      const_cast<char*>(game_.root().c_str()), nullptr};
      // The child gets this one variable and nothing else from the test's environment. Its runtime
      // folder differs from that of the other tool.
      char* envp[] = {const_cast<char*>(variable.c_str()), nullptr};
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      pid_t pid;
      ASSERT_EQ(posix_spawn(&pid, VLMSKF_RUS, &actions, nullptr, argv, envp), 0);
      posix_spawn_file_actions_destroy(&actions);
      pids.push_back(pid);
    }
    std::vector<int> codes;
    for (pid_t pid : pids) {
      int status = 0;
      waitpid(pid, &status, 0);
      codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    // Either tool may win, so the codes are sorted and the success is expected first. A tool ended
    // by a signal counts as -1, which sorts to the front and fails the check for 0. The loser
    // either met the lock or came after the winner had finished.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes[0], 0);
    EXPECT_TRUE(codes[1] == Code(ExitCode::AlreadyRunning) || codes[1] == Code(ExitCode::AlreadyInstalled))
        << codes[1];
    ExpectAll(ArchiveState::Patched);
    ASSERT_EQ(Run({"remove", Folder()}).status, 0);
    ExpectAll(ArchiveState::Original);
  }
}

}  // namespace
