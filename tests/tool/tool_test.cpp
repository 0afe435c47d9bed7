// vlmskf-rus run as a player or a script runs it: a separate process with
// a game folder argument, judged by its exit status, its two output
// streams and the files it leaves.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "recovery_check.h"
#include "cp1251.h"
#include "game_fixture.h"
#include "le.h"
#include "posix_platform.h"
#include "startup.h"
#include "tool_run.h"

using fixture::Bytes;

namespace {

using tool_run::Outcome;

// Waits for a state another process brings about, with a deadline that a
// loaded machine does not reach, looking again every interval; true once it
// holds.
bool WaitUntil(const std::function<bool()>& holds,
               std::chrono::microseconds interval = std::chrono::milliseconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ::usleep(static_cast<useconds_t>(interval.count()));
  }
  return true;
}

std::string Slurp(const std::string& path) {
  Bytes bytes = fixture::ReadHostFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// ExitCode does not turn into int by itself, and a finished process reports a plain int.
int Code(ExitCode code) { return static_cast<int>(code); }

// The lines of /proc/locks about the file at path: a lease, and whoever
// waits for it to go ("-> LEASE BREAKER", with the waiter's number, on the
// line after the lease's).
std::vector<std::string> LocksOn(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {};
  const std::string inode = ":" + std::to_string(st.st_ino) + " ";
  std::ifstream in("/proc/locks");
  std::vector<std::string> lines;
  bool after_ours = false;
  for (std::string line; std::getline(in, line);) {
    const bool ours = line.find(inode) != std::string::npos;
    if (ours || (after_ours && line.find("->") != std::string::npos)) lines.push_back(line);
    if (line.find("->") == std::string::npos) after_ours = ours;
  }
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& a, const std::string& b) {
  for (const std::string& line : lines)
    if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) return true;
  return false;
}

// Whether the process holds a lease on the file.
bool Leased(pid_t pid, const std::string& path) {
  return HasLine(LocksOn(path), "LEASE", " " + std::to_string(pid) + " ");
}

// What the tool says of a program that has an archive open.
std::string HeldBy(const std::string& full_path, const std::string& program, pid_t pid) {
  return "Файл «" + full_path + "» открыт программой «" + program + "» (процесс " + std::to_string(pid) +
         "), а пока он открыт, менять его нельзя. Ничего не изменено. "
         "Закройте игру и её лаунчер (или эту программу) и повторите.\n";
}

// hold_archive (see there) holding a file one way, run as prefix says,
// until it goes.
class Holding {
 public:
  Holding(const std::string& how, const std::string& file, const std::vector<std::string>& prefix = {},
          const std::string& program = HOLD_ARCHIVE) {
    int in[2], out[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> args = prefix;
    args.insert(args.end(), {program, how, file});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  Holding(const Holding&) = delete;
  Holding& operator=(const Holding&) = delete;
  ~Holding() {
    ::close(in_);
    ::close(out_);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  pid_t pid() const { return pid_; }
  // Waits until it holds the file; false when it ended instead.
  bool Holds() {
    char said[8];
    size_t got = 0;
    for (ssize_t n; got < sizeof said && (n = ::read(out_, said + got, sizeof said - got)) > 0;) got += size_t(n);
    return std::string(said, got) == "holding\n";
  }
  // Whether it has said nothing yet.
  bool Silent() const {
    pollfd fd{out_, POLLIN, 0};
    return ::poll(&fd, 1, 0) == 0;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
};

// What the tool says of a backup that does not open for reading, the line
// break included.
std::string CannotOpenBackup(const std::string& shown_path) {
  return "Не удалось открыть для чтения файл бэкапа " + shown_path +
         ".\nЕсли это файл, разрешите его чтение и не удаляйте: по нему русификатор возвращает "
         "архив игры. Если это не файл (папка, канал), уберите его. Затем попробуйте ещё раз.\n";
}

// What the tool says of an archive of the install that holds the
// translation with no backup to lead it back, the line break included.
std::string StillTranslated(const std::string& shown_path) {
  return "Архив " + shown_path +
         " русифицирован, а бэкапа, который вернул бы его оригинал, нет, поэтому русификатор не вернул ни "
         "одного архива: иначе игра осталась бы русифицированной наполовину.\nПроверьте целостность файлов "
         "игры в её лаунчере: это вернёт оригиналы всех архивов. Оставшиеся бэкапы затем уберёт vlmskf-rus remove ПАПКА.\n";
}

// A scratch folder that holds the game folder "моя игра" (non-ASCII, with a
// space), from which the tool is started.
class ToolTest : public ::testing::Test {
 protected:
  ToolTest() : game_(scratch_.root() + "/моя игра") {
    game_.AddGame(true);
    // These are the three archives an install changes. Their bytes are read before a test touches
    // them and serve as the measure for ExpectAll and for putting the game back between rounds.
    for (const char* path : {fixture::kGameData, fixture::kSystemData, fixture::kDlc6})
      originals_[path] = game_.Read(path);
  }

  using Launch = tool_run::Launch;

  // A copy of the tool that another user may run wherever the build lies
  // (a home folder that only its owner may enter, say).
  std::string ToolForAnyUser() {
    // The copy lies beside the game folder, not in it, so it does not show up in Snapshot.
    const std::string copy = scratch_.root() + "/.tool/vlmskf-rus";
    std::filesystem::create_directories(scratch_.root() + "/.tool");
    std::filesystem::copy_file(VLMSKF_RUS, copy, std::filesystem::copy_options::overwrite_existing);
    // Set outright, so that the umask the tests run under cannot keep the other user out.
    std::filesystem::permissions(scratch_.root() + "/.tool", std::filesystem::perms(0755));
    std::filesystem::permissions(copy, std::filesystem::perms(0755));
    return copy;
  }

  // A launch as the unprivileged user nobody, with the tool copied where
  // it may run it; the scratch folder, the game in it, is theirs.
  Launch AsNobody() {
    Launch nobody;
    nobody.prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    nobody.tool = ToolForAnyUser();
    EXPECT_EQ(::chown(scratch_.root().c_str(), 65534, 65534), 0);
    for (const auto& e : std::filesystem::recursive_directory_iterator(scratch_.root()))
      EXPECT_EQ(::chown(e.path().c_str(), 65534, 65534), 0);
    return nobody;
  }

  // Started in the scratch folder unless the launch says otherwise.
  pid_t Spawn(const std::vector<std::string>& args, Launch launch, const std::string& out,
              const std::string& err) {
    // launch is taken by value, so the folder filled in here does not reach the caller's own
    // Launch.
    if (launch.cwd.empty()) launch.cwd = scratch_.root();
    return tool_run::Spawn(args, launch, out, err);
  }

  static int Wait(pid_t pid) { return tool_run::Wait(pid); }

  Outcome Run(const std::vector<std::string>& args) { return Run(args, Launch()); }

  Outcome Run(const std::vector<std::string>& args, Launch launch) {
    if (launch.cwd.empty()) launch.cwd = scratch_.root();
    return tool_run::Run(args, launch, scratch_.root());
  }

  std::string Folder() const { return game_.root(); }

  // Every file of the game folder, to see that nothing changed.
  std::map<std::string, Bytes> Snapshot() const {
    std::map<std::string, Bytes> files;
    // Only regular files are read. That leaves out folders and also pipes, whose opening for
    // reading would wait for a writer.
    for (const auto& e : std::filesystem::recursive_directory_iterator(game_.root()))
      if (e.is_regular_file()) files[e.path().string()] = fixture::ReadHostFile(e.path().string());
    return files;
  }

  void ExpectAll(Recovery state) {
    for (const auto& [path, bytes] : originals_)
      EXPECT_STREQ(ToString(Assess(game_, path, bytes)), ToString(state)) << path;
  }

  // scratch_ must stay declared before game_, whose path is built from scratch_.root(). Members
  // are destroyed in reverse, so game_ also goes before the folder around it.
  fixture::GameFolder scratch_;
  fixture::GameFolder game_;
  std::map<std::string, Bytes> originals_;
};

TEST_F(ToolTest, InstallsIntoTheFolderGivenAndSaysSo) {
  const std::vector<std::string> folders = {Folder(), "моя игра", "./моя игра/", "../" +
      std::filesystem::path(scratch_.root()).filename().string() + "/моя игра"};
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    for (const auto& [path, bytes] : originals_) {
      game_.Write(path, bytes);
      game_.Remove(path + ".jbak");
    }
    Outcome outcome = Run({"install", folder});
    EXPECT_EQ(outcome.status, Code(ExitCode::Done));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, "Установка успешно завершена!\n");
    ExpectAll(Recovery::Patched);
  }
}

TEST_F(ToolTest, AWrongFolderIsRefusedByEveryCommand) {
  // An existing path that is no folder, for the third of the wrong folders below.
  game_.Write(".\\data\\plain file", {1});
  // The folders are one that exists but lacks the game, one that does not exist, a plain file and
  // an empty argument. The message repeats the argument as it was given, even the empty one.
  const std::vector<std::string> folders = {scratch_.root(), scratch_.root() + "/нет такой",
                                            Folder() + "/data/plain file", ""};
  const auto before = Snapshot();
  for (const char* command : {"install", "remove", "status", "check-sets"}) {
    for (const std::string& folder : folders) {
      SCOPED_TRACE(std::string(command) + " " + folder);
      Outcome outcome = Run({command, folder});
      EXPECT_EQ(outcome.status, Code(ExitCode::WrongPath));
      EXPECT_EQ(outcome.err, "Неверный путь: в папке «" + folder +
                                 "» нет VelmoriaSkyforge.exe. Укажите папку игры, в которой он лежит.\n");
      EXPECT_EQ(outcome.out, "");
    }
  }
  EXPECT_EQ(Snapshot(), before);
}

// A folder that holds the game but cannot be entered (read, but not
// searched) is refused like a wrong path; the tool does not fall back on
// the folder it was started in. Run as a user for whom permissions count.
TEST_F(ToolTest, AFolderThatCannotBeEnteredIsRefusedAndNothingChanges) {
  fixture::GameFolder other(scratch_.root() + "/другая игра");
  other.AddGame(true);
  const auto owner = [](const std::string& root) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
      ASSERT_EQ(::chown(e.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(root.c_str(), 65534, 65534), 0);
  };
  owner(game_.root());
  owner(other.root());
  ASSERT_EQ(::chmod(scratch_.root().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(other.root().c_str(), 0644), 0);
  Launch nobody;
  nobody.prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  nobody.cwd = game_.root();
  nobody.tool = ToolForAnyUser();
  const auto here = Snapshot();
  // Started inside a game folder, which no command may take instead.
  const std::vector<std::vector<std::string>> commands = {
      {"install"}, {"remove"}, {"status"}, {"check-sets"}, {"entries"}, {"entries", "data/GAME00000.pac"},
      {"extract", "data/GAME00000.pac", "event\\script\\0001\\main.cl3", "out.cl3"}};
  for (std::vector<std::string> args : commands) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    args.insert(args.begin() + 1, "../другая игра");
    Outcome outcome = Run(args, nobody);
    EXPECT_EQ(outcome.status, Code(ExitCode::WrongPath));
    EXPECT_EQ(outcome.err, "Неверный путь: в папку «../другая игра» не удаётся войти (нет права на вход "
                           "в неё или в папку над ней). Проверьте права на эти папки или укажите другую.\n");
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_EQ(Snapshot(), here);
  ASSERT_EQ(::chmod(other.root().c_str(), 0755), 0);
  for (const char* path : {fixture::kGameData, fixture::kSystemData, fixture::kDlc6})
    EXPECT_EQ(other.Read(path), originals_.at(path)) << path;

  // Once the player may enter it, that folder and no other is translated.
  Outcome installed = Run({"install", "../другая игра"}, nobody);
  EXPECT_EQ(installed.status, Code(ExitCode::Done));
  EXPECT_EQ(installed.err, "");
  EXPECT_EQ(Snapshot(), here);
  EXPECT_GT(other.Read(fixture::kGameData).size(), originals_.at(fixture::kGameData).size());
  EXPECT_EQ(Run({"remove", "../другая игра"}, nobody).status, 0);
  EXPECT_EQ(other.Read(fixture::kGameData), originals_.at(fixture::kGameData));
}

TEST_F(ToolTest, ASecondInstallFindsTheTranslationInstalled) {
  ASSERT_EQ(Run({"install", Folder()}).status, Code(ExitCode::Done));
  const auto installed = Snapshot();
  Outcome outcome = Run({"install", Folder()});
  EXPECT_EQ(outcome.status, Code(ExitCode::AlreadyInstalled));
  EXPECT_EQ(outcome.err,
            "Похоже, что русификатор уже установлен.\n"
            "Чтобы удалить его, выполните vlmskf-rus remove ПАПКА.\n");
  EXPECT_EQ(Snapshot(), installed);
}

TEST_F(ToolTest, AFailedInstallSaysWhyAndLeavesTheGameAsItWas) {
  const std::string blocked = game_.HostPath(".\\data\\GAME00000.pac.jbak");
  std::filesystem::create_directory(blocked);
  Outcome outcome = Run({"install", Folder()});
  EXPECT_EQ(outcome.status, Code(ExitCode::Failed));
  EXPECT_EQ(outcome.err, CannotOpenBackup("data/GAME00000.pac.jbak") + "Русификатор не установлен!\n");
  std::filesystem::remove(blocked);
  ExpectAll(Recovery::Original);
}

// A copy of the tool at work in one game folder keeps out the others from
// that folder alone.
TEST_F(ToolTest, ACopyAtWorkKeepsOutOnlyItsOwnFolder) {
  fixture::GameFolder other(scratch_.root() + "/другая игра");
  other.AddGame(true);
  // The first copy holds on to everything it took until it has said that
  // it installed, which it cannot say into a full pipe.
  int pipe_ends[2];
  ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
  ::fcntl(pipe_ends[1], F_SETFL, O_NONBLOCK);
  const std::string filler(4096, 'x');
  while (::write(pipe_ends[1], filler.data(), filler.size()) > 0) {
  }
  while (::write(pipe_ends[1], filler.data(), 1) > 0) {
  }
  ::fcntl(pipe_ends[1], F_SETFL, 0);
  Launch held;
  held.out = pipe_ends[1];
  const std::string first_err = scratch_.root() + "/.first-err";
  const pid_t first = Spawn({"install", Folder()}, held, "", first_err);
  ASSERT_GT(first, 0);
  ::close(pipe_ends[1]);
  // It is at work once it holds the archives, which nobody may open
  // meanwhile, the test included.
  ASSERT_TRUE(WaitUntil([&] { return Leased(first, game_.HostPath(fixture::kDlc6)); }));

  Outcome elsewhere = Run({"install", other.root()});
  EXPECT_EQ(elsewhere.status, Code(ExitCode::Done));
  EXPECT_EQ(elsewhere.out, "Установка успешно завершена!\n");
  EXPECT_EQ(elsewhere.err, "");
  for (const char* command : {"install", "remove"}) {
    Outcome here = Run({command, Folder()});
    EXPECT_EQ(here.status, Code(ExitCode::AlreadyRunning)) << command;
    EXPECT_EQ(here.err, "Уже запущено!\n") << command;
    EXPECT_EQ(here.out, "") << command;
  }

  std::string said;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) said.append(buffer, got);
  ::close(pipe_ends[0]);
  EXPECT_EQ(Wait(first), Code(ExitCode::Done));
  EXPECT_EQ(said.substr(said.find_first_not_of('x')), "Установка успешно завершена!\n");
  EXPECT_EQ(Slurp(first_err), "");
  ExpectAll(Recovery::Patched);
  EXPECT_EQ(Run({"remove", Folder()}).status, 0);
  EXPECT_EQ(Run({"remove", other.root()}).status, 0);
  ExpectAll(Recovery::Original);
}

// The tool keeps no lock file: a runtime folder it may not write into does
// not turn it away.
TEST_F(ToolTest, AnUnwritableRuntimeFolderIsNoHindrance) {
  const std::string not_a_folder = scratch_.root() + "/not-a-folder";
  game_.Write("..\\not-a-folder", {1});
  Launch launch;
  launch.variables = {"XDG_RUNTIME_DIR=" + not_a_folder, "TMPDIR=" + not_a_folder};
  Outcome installed = Run({"install", Folder()}, launch);
  EXPECT_EQ(installed.status, Code(ExitCode::Done));
  EXPECT_EQ(installed.err, "");
  ExpectAll(Recovery::Patched);
  Outcome removed = Run({"remove", Folder()}, launch);
  EXPECT_EQ(removed.status, 0);
  EXPECT_EQ(removed.err, "");
  ExpectAll(Recovery::Original);
}

// A file system that will not lock is not another copy at work: the
// player is told so, and nothing changes.
TEST_F(ToolTest, AFolderLockTheFileSystemRefusesIsToldApart) {
  Launch refused;
  refused.prefix = {REFUSE_LOCKS};
  const auto before = Snapshot();
  for (const char* command : {"install", "remove"}) {
    Outcome outcome = Run({command, Folder()}, refused);
    EXPECT_EQ(outcome.status, 7) << command;
    EXPECT_EQ(outcome.err, "Не удалось заблокировать файл «" + game_.HostPath(fixture::kGameData) +
                               "» от других копий русификатора: файловая система папки игры отказала "
                               "(код ошибки 37). Ничего не изменено. Перенесите игру на локальный диск "
                               "и повторите.\n") << command;
    EXPECT_EQ(outcome.out, "") << command;
  }
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(Run({"status", Folder()}, refused).status, 0);
  // Where locks work, the same folder installs and removes.
  ASSERT_EQ(Run({"install", Folder()}).status, 0);
  ExpectAll(Recovery::Patched);
  Outcome removed = Run({"remove", Folder()}, refused);
  EXPECT_EQ(removed.status, 7);
  ExpectAll(Recovery::Patched);
  ASSERT_EQ(Run({"remove", Folder()}).status, 0);
  ExpectAll(Recovery::Original);
}

// A program that has an archive open, as the game under Proton has: the
// tool names it and the file, changes nothing, and goes ahead once the
// program has ended.
TEST_F(ToolTest, AProgramThatHoldsAnArchiveOpenIsNamedAndNothingChanges) {
  // A shell that opens the archive and becomes sleep, which keeps it open
  // for the seconds given or until the holder goes. program is sleep under
  // the name it ends up with.
  struct Holder {
    pid_t pid = -1;
    explicit Holder(const std::string& archive, const std::string& program = "sleep",
                    const std::string& seconds = "600") {
      const std::string script = "exec 3<\"$1\"; exec " + program + " " + seconds;
      const char* argv[] = {"/bin/sh", "-c", script.c_str(), "sh", archive.c_str(), nullptr};
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
      EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ), 0);
      posix_spawn_file_actions_destroy(&actions);
      // The kernel keeps 15 bytes of a command name.
      const std::string expected = program.substr(program.rfind('/') + 1).substr(0, 15);
      const auto name = [this] {
        std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
        std::string line;
        std::getline(in, line);
        return line;
      };
      WaitUntil([&] { return name() == expected; });
      EXPECT_EQ(name(), expected);
    }
    ~Holder() {
      if (pid <= 0) return;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  };

  const auto fresh = Snapshot();
  auto holder = std::make_unique<Holder>(game_.HostPath(fixture::kSystemData));
  Outcome busy = Run({"install", Folder()});
  EXPECT_EQ(busy.status, Code(ExitCode::Failed));
  EXPECT_EQ(busy.err, HeldBy(game_.HostPath(fixture::kSystemData), "sleep", holder->pid));
  EXPECT_EQ(busy.out, "");
  EXPECT_EQ(Snapshot(), fresh);
  holder.reset();
  ASSERT_EQ(Run({"install", Folder()}).status, Code(ExitCode::Done));

  const auto installed = Snapshot();
  holder = std::make_unique<Holder>(game_.HostPath(fixture::kDlc6));
  Outcome busy_remove = Run({"remove", Folder()});
  EXPECT_EQ(busy_remove.status, Code(ExitCode::RemoveFailed));
  EXPECT_EQ(busy_remove.err, HeldBy(game_.HostPath(fixture::kDlc6), "sleep", holder->pid));
  EXPECT_EQ(Snapshot(), installed);
  EXPECT_EQ(Run({"status", Folder()}).status, 0);
  holder.reset();
  Outcome removed = Run({"remove", Folder()});
  EXPECT_EQ(removed.status, 0);
  EXPECT_EQ(removed.out, "Удаление успешно произведено!\n");
  ExpectAll(Recovery::Original);

  // Wine's server holds what its programs hold, so the program is named
  // before it; a server alone, once its hold has lasted a second, stands
  // for the game when a process runs it, else for a Windows program.
  const std::string server = scratch_.root() + "/wineserver64";
  std::filesystem::create_symlink("/bin/sleep", server);
  auto wine = std::make_unique<Holder>(game_.HostPath(fixture::kGameData), server);
  holder = std::make_unique<Holder>(game_.HostPath(fixture::kGameData));
  EXPECT_EQ(Run({"install", Folder()}).err, HeldBy(game_.HostPath(fixture::kGameData), "sleep", holder->pid));
  holder.reset();
  EXPECT_EQ(Run({"install", Folder()}).err,
            "Файл «" + game_.HostPath(fixture::kGameData) +
                "» открыт программой Windows под Wine (игра или её лаунчер), а пока он открыт, менять его нельзя. "
                "Ничего не изменено. Закройте игру и её лаунчер (или эту программу) и повторите.\n");
  const std::string game = scratch_.root() + "/VelmoriaSkyforge.exe";
  std::filesystem::create_symlink("/bin/sleep", game);
  auto running = std::make_unique<Holder>("/dev/null", game);
  EXPECT_EQ(Run({"install", Folder()}).err,
            HeldBy(game_.HostPath(fixture::kGameData), "VelmoriaSkyforge.exe", running->pid));
  running.reset();
  wine.reset();
  ExpectAll(Recovery::Original);
  // A server that lets go within the moment, as one whose program our
  // lock turned away, lets the install go ahead.
  wine = std::make_unique<Holder>(game_.HostPath(fixture::kGameData), server, "0.3");
  Outcome after_server = Run({"install", Folder()});
  EXPECT_EQ(after_server.status, Code(ExitCode::Done)) << after_server.err;
  ExpectAll(Recovery::Patched);
}

// The kernel sees every open file of an archive, however it is held: by
// another user (the player runs the tool with sudo while the game runs as
// the player), only through a mapping whose descriptor is closed, or in a
// thread with a descriptor table of its own. The install and the remove
// change nothing and name the program; once it ends they go through.
TEST_F(ToolTest, EveryWayOfHoldingAnArchiveIsSeenAndNothingChanges) {
  if (::geteuid() != 0) GTEST_SKIP() << "holding as another user takes root";
  const std::string holder = scratch_.root() + "/.tool/hold_archive";
  ToolForAnyUser();
  std::filesystem::copy_file(HOLD_ARCHIVE, holder);
  std::filesystem::permissions(holder, std::filesystem::perms(0755));
  const std::vector<std::string> other_user = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                               "--clear-groups"};
  struct Case {
    const char* how;
    const char* archive;
    bool as_other_user;
  };
  const Case cases[] = {
      {"open", fixture::kSystemData, true},
      {"map", fixture::kDlc6, false},
      {"thread", fixture::kGameData, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.how) + (c.as_other_user ? " as another user" : ""));
    const std::string archive = game_.HostPath(c.archive);
    const auto hold = [&] {
      auto held = std::make_unique<Holding>(c.how, archive, c.as_other_user ? other_user : std::vector<std::string>{},
                                            holder);
      EXPECT_TRUE(held->Holds());
      return held;
    };
    const auto fresh = Snapshot();
    auto held = hold();
    Outcome busy = Run({"install", Folder()});
    EXPECT_EQ(busy.status, Code(ExitCode::Failed));
    EXPECT_EQ(busy.err, HeldBy(archive, "hold_archive", held->pid()));
    EXPECT_EQ(busy.out, "");
    EXPECT_EQ(Snapshot(), fresh);
    held.reset();
    ASSERT_EQ(Run({"install", Folder()}).status, Code(ExitCode::Done));

    const auto installed = Snapshot();
    held = hold();
    Outcome busy_remove = Run({"remove", Folder()});
    EXPECT_EQ(busy_remove.status, Code(ExitCode::RemoveFailed));
    EXPECT_EQ(busy_remove.err, HeldBy(archive, "hold_archive", held->pid()));
    EXPECT_EQ(Snapshot(), installed);
    held.reset();
    ASSERT_EQ(Run({"remove", Folder()}).status, 0);
    ExpectAll(Recovery::Original);
  }
}

// A program that opens an archive once the tool has looked (the game
// started meanwhile) waits until the tool has let go of the archives, and
// then finds the game whole.
TEST_F(ToolTest, AProgramThatOpensAnArchiveDuringTheRunWaitsAndFindsItWhole) {
  for (const char* command : {"install", "remove"}) {
    SCOPED_TRACE(command);
    // The tool holds on to everything it took until it has said that it
    // is done, which it cannot say into a full pipe.
    int pipe_ends[2];
    ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
    ::fcntl(pipe_ends[1], F_SETFL, O_NONBLOCK);
    const std::string filler(4096, 'x');
    while (::write(pipe_ends[1], filler.data(), filler.size()) > 0) {
    }
    while (::write(pipe_ends[1], filler.data(), 1) > 0) {
    }
    ::fcntl(pipe_ends[1], F_SETFL, 0);
    Launch held;
    held.out = pipe_ends[1];
    const std::string err = scratch_.root() + "/.tool-err";
    const pid_t tool = Spawn({command, Folder()}, held, "", err);
    ASSERT_GT(tool, 0);
    ::close(pipe_ends[1]);
    const std::string archive = game_.HostPath(fixture::kSystemData);
    ASSERT_TRUE(WaitUntil([&] { return Leased(tool, archive); }));

    Holding late("open", archive);
    const std::string waiting = " " + std::to_string(late.pid()) + " ";
    EXPECT_TRUE(WaitUntil([&] { return HasLine(LocksOn(archive), "BREAKER", waiting); }));
    EXPECT_TRUE(late.Silent());

    std::string said;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) said.append(buffer, got);
    ::close(pipe_ends[0]);
    EXPECT_EQ(Wait(tool), 0);
    EXPECT_EQ(Slurp(err), "");
    EXPECT_TRUE(late.Holds());
    ExpectAll(std::string(command) == "install" ? Recovery::Patched : Recovery::Original);
  }
}

// A Windows program under Wine that holds the game data archive, in a
// prefix it has just made, before the tool's first run: the Wine server
// holds the file, the kernel sees it, and the program is named as Wine's.
TEST_F(ToolTest, AWindowsProgramUnderWineInAFreshPrefixIsSeen) {
  if (::access("/usr/bin/wine", X_OK) != 0) GTEST_SKIP() << "no Wine here";
  const std::string prefix = scratch_.root() + "/.wine";
  const std::vector<std::string> variables = {"WINEPREFIX=" + prefix, "WINEDLLOVERRIDES=mscoree,mshtml=",
                                              "WINEDEBUG=-all"};
  std::string windows_path = "Z:" + game_.HostPath(fixture::kGameData);
  std::replace(windows_path.begin(), windows_path.end(), '/', '\\');
  // cmd gives ping the archive as its input, and both hold it while ping
  // waits out its ten minutes.
  Launch wine;
  wine.prefix = {"/usr/bin/env"};
  wine.prefix.insert(wine.prefix.end(), variables.begin(), variables.end());
  wine.tool = "/usr/bin/wine";
  const pid_t started =
      Spawn({"cmd", "/c", "ping", "-n", "600", "127.0.0.1", ">", "nul", "<", windows_path}, wine, "/dev/null",
            "/dev/null");
  ASSERT_GT(started, 0);
  const auto end_wine = [&] {
    Launch kill = wine;
    kill.tool = "/usr/bin/wineserver";
    Run({"-k"}, kill);
    Wait(started);
  };
  // Held once some process has it open; a fresh prefix takes seconds to make.
  const auto held = [&] {
    struct stat archive;
    if (::stat(game_.HostPath(fixture::kGameData).c_str(), &archive) != 0) return false;
    for (const auto& process : std::filesystem::directory_iterator("/proc")) {
      std::error_code error;
      for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", error)) {
        struct stat st;
        if (::stat(fd.path().c_str(), &st) == 0 && st.st_dev == archive.st_dev && st.st_ino == archive.st_ino)
          return true;
      }
    }
    return false;
  };
  // Each look scans every process: a few a second are enough.
  if (!WaitUntil(held, std::chrono::milliseconds(50))) {
    end_wine();
    FAIL() << "the Windows program never opened the archive";
  }
  const auto fresh = Snapshot();
  Outcome busy = Run({"install", Folder()});
  EXPECT_EQ(busy.status, Code(ExitCode::Failed));
  // Named as Windows program: one of its processes where Wine has handed
  // it the descriptor too, else the server's.
  const std::string opened = "Файл «" + game_.HostPath(fixture::kGameData) + "» открыт программой ";
  const std::string end = ", а пока он открыт, менять его нельзя. Ничего не изменено. Закройте игру и её лаунчер "
                          "(или эту программу) и повторите.\n";
  const std::string who = busy.err.substr(0, busy.err.size() - std::min(busy.err.size(), end.size()))
                              .substr(std::min(busy.err.size(), opened.size()));
  EXPECT_EQ(busy.err, opened + who + end);
  EXPECT_TRUE(who == "Windows под Wine (игра или её лаунчер)" || who.rfind("«cmd.exe» (процесс ", 0) == 0 ||
              who.rfind("«ping.exe» (процесс ", 0) == 0)
      << who;
  EXPECT_EQ(Snapshot(), fresh);
  end_wine();
  EXPECT_EQ(Run({"install", Folder()}).status, Code(ExitCode::Done));
  ExpectAll(Recovery::Patched);
}

// Where the kernel gives no lease (a file system without them), the tool
// looks through the processes itself, says so, and refuses what it finds.
TEST_F(ToolTest, WithoutLeasesTheProcessesAreLookedThroughAndThatIsSaid) {
  Launch unleased;
  unleased.prefix = {REFUSE_LOCKS, "--leases"};
  const std::string said = "Система не сообщает, открыт ли файл «" + game_.HostPath(fixture::kGameData) +
                           "» другой программой (код ошибки 22), поэтому русификатор поискал такие программы "
                           "среди процессов сам и не нашёл; процессы, которые ему не видны (другого "
                           "пользователя), он проверить не может.\n";
  Outcome installed = Run({"install", Folder()}, unleased);
  EXPECT_EQ(installed.status, Code(ExitCode::Done));
  EXPECT_EQ(installed.out, "Установка успешно завершена!\n");
  EXPECT_EQ(installed.err, said);
  ExpectAll(Recovery::Patched);

  const auto before = Snapshot();
  for (const char* how : {"open", "map"}) {
    SCOPED_TRACE(how);
    Holding held(how, game_.HostPath(fixture::kDlc6));
    ASSERT_TRUE(held.Holds());
    Outcome busy = Run({"remove", Folder()}, unleased);
    EXPECT_EQ(busy.status, Code(ExitCode::RemoveFailed));
    EXPECT_EQ(busy.err, HeldBy(game_.HostPath(fixture::kDlc6), "hold_archive", held.pid()));
    EXPECT_EQ(Snapshot(), before);
  }
  Outcome removed = Run({"remove", Folder()}, unleased);
  EXPECT_EQ(removed.status, 0);
  EXPECT_EQ(removed.err, said);
  ExpectAll(Recovery::Original);
}

TEST_F(ToolTest, RemoveGivesBackEveryArchive) {
  ASSERT_EQ(Run({"install", "моя игра"}).status, Code(ExitCode::Done));
  Outcome outcome = Run({"remove", "моя игра"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "Удаление успешно произведено!\n");
  EXPECT_EQ(outcome.err, "");
  ExpectAll(Recovery::Original);
}

// A folder name in another encoding than UTF-8 (a Windows-1251 "ы" here)
// is the player's bytes to every open, and where it is shown its byte
// stands alone, as \xHH, the bytes beside it read as they are.
TEST_F(ToolTest, AFolderNameThatIsNotUtf8IsUsedAsItsBytesAndShownAsSuch) {
  fixture::GameFolder other(scratch_.root() + "/игр\xFB");
  other.AddGame(true);
  std::map<std::string, Bytes> originals;
  for (const auto& [path, bytes] : originals_) originals[path] = other.Read(path);
  Outcome wrong = Run({"install", "x\xE9/игр\xFB"});
  EXPECT_EQ(wrong.status, Code(ExitCode::WrongPath));
  EXPECT_EQ(wrong.err,
            "Неверный путь: в папке «x\\xE9/игр\\xFB» нет VelmoriaSkyforge.exe. Укажите папку игры, в которой он лежит.\n");

  Outcome installed = Run({"install", "игр\xFB"});
  EXPECT_EQ(installed.status, Code(ExitCode::Done));
  EXPECT_EQ(installed.err, "");
  EXPECT_EQ(installed.out, "Установка успешно завершена!\n");
  for (const auto& [path, bytes] : originals)
    EXPECT_STREQ(ToString(Assess(other, path, bytes)), ToString(Recovery::Patched)) << path;
  Outcome status = Run({"status", "игр\xFB"});
  EXPECT_EQ(status.status, Code(ExitCode::Done));
  EXPECT_TRUE(status.out.ends_with("\nИтог: русификатор установлен; remove вернёт игру в исходный вид.\n"))
      << status.out;
  Outcome removed = Run({"remove", scratch_.root() + "/игр\xFB"});
  EXPECT_EQ(removed.status, Code(ExitCode::Done));
  EXPECT_EQ(removed.out, "Удаление успешно произведено!\n");
  for (const auto& [path, bytes] : originals)
    EXPECT_STREQ(ToString(Assess(other, path, bytes)), ToString(Recovery::Original)) << path;
  // The game beside it was never touched.
  ExpectAll(Recovery::Original);
}

// Nothing to remove is no failure: the game is as the player wants it.
TEST_F(ToolTest, RemoveWithNothingInstalledSaysSo) {
  const auto before = Snapshot();
  Outcome outcome = Run({"remove", Folder()});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "Русификатор не установлен: удалять нечего.\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(Run({"status", Folder()}).status, 0);
  ASSERT_EQ(Run({"install", Folder()}).status, Code(ExitCode::Done));
  ExpectAll(Recovery::Patched);
}

// A backup that does not match an archive that holds no translation (the
// game replaced it) is discarded, and the translation is out all the same;
// an archive that is gone leaves only the game's file check.
TEST_F(ToolTest, AFailedRemoveSaysWhy) {
  struct Case {
    std::function<void()> make;
    std::string err;
    std::string out;
    int status;
  };
  const Case cases[] = {
      {[&] { game_.Write(fixture::kSystemData, fixture::MakeArchive(fixture::SystemDataEntries(), 9)); },
       "Файл бэкапа не соответствует файлу игры!\nАрхив data/SYSTEM00000.pac: его бэкап data/SYSTEM00000.pac.jbak "
       "не возвращает оригинал этого архива.\n", "Удаление успешно произведено!\n", 0},
      {[&] { game_.Remove(fixture::kSystemData); },
       "Нет файла игры data/SYSTEM00000.pac, а его бэкап есть: вернуть этот архив нечем.\n"
       "Вас спасет только проверка кэша!\n",
       "", Code(ExitCode::RemoveFailed)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    for (const auto& [path, bytes] : originals_) game_.Write(path, bytes);
    ASSERT_EQ(Run({"install", Folder()}).status, Code(ExitCode::Done));
    c.make();
    Outcome outcome = Run({"remove", Folder()});
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, c.out);
    // The others are restored all the same.
    EXPECT_EQ(game_.Read(fixture::kGameData), originals_.at(fixture::kGameData));
  }
}

// The game folder bound onto itself read-only, as a read-only mount or a
// write-protected medium shows it; unmounted when it goes.
class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(const std::string& folder) : folder_(folder) {
    if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
    mounted_ = true;
    if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) Unmount();
  }
  ~ReadOnlyMount() { Unmount(); }
  bool read_only() const { return mounted_; }
  void Unmount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    mounted_ = false;
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// A disk that takes no writes is told as such, not as missing rights
// (which no administrator would mend): install and remove change nothing,
// and once the folder is writable the same command goes through.
TEST_F(ToolTest, AReadOnlyDiskIsToldApartAndNothingChanges) {
  const std::string read_only =
      "Не удалось открыть для записи файл data/GAME00000.pac: диск, на котором он лежит, доступен "
      "только для чтения.\nСкопируйте игру на диск, на который можно писать, или подключите этот "
      "диск для записи и попробуйте ещё раз.\n";
  const auto before = Snapshot();
  {
    ReadOnlyMount mount(Folder());
    if (!mount.read_only()) GTEST_SKIP() << "mounting takes root";
    Outcome outcome = Run({"install", Folder()});
    EXPECT_EQ(outcome.status, Code(ExitCode::Failed));
    EXPECT_EQ(outcome.err, read_only + "Русификатор не установлен!\n");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(Snapshot(), before);
  }
  ASSERT_EQ(Run({"install", Folder()}).status, Code(ExitCode::Done));
  const auto installed = Snapshot();
  {
    ReadOnlyMount mount(Folder());
    ASSERT_TRUE(mount.read_only());
    Outcome outcome = Run({"remove", Folder()});
    EXPECT_EQ(outcome.status, Code(ExitCode::RemoveFailed));
    EXPECT_EQ(outcome.err, read_only +
                               "Русификатор не удалён, но ничего не потеряно: игра осталась как была.\n"
                               "Сделайте то, что сказано выше, и выполните vlmskf-rus remove ПАПКА ещё раз.\n");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(Snapshot(), installed);
  }
  Outcome removed = Run({"remove", Folder()});
  EXPECT_EQ(removed.status, 0);
  EXPECT_EQ(removed.err, "");
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(ToolTest, StatusNamesTheStateOfEveryArchiveAndOfTheGame) {
  // Two archives the install never changes, beside the three it does.
  game_.Write(".\\data\\GAME00001.pac", fixture::MakeArchive(fixture::Dlc6Entries(), 3));
  game_.Write(".\\DLC\\VSKFDLC000000007\\DL0100000.pac", fixture::MakeArchive(fixture::Dlc6Entries(), 4));
  Outcome fresh = Run({"status", Folder()});
  EXPECT_EQ(fresh.status, 0);
  EXPECT_EQ(fresh.out,
            "data/GAME00000.pac: оригинал\n"
            "data/GAME00001.pac: оригинал; русификатор его не меняет\n"
            "data/SYSTEM00000.pac: оригинал\n"
            "DLC/VSKFDLC000000007/DL0100000.pac: оригинал; русификатор его не меняет\n"
            "DLC/VSKFDLC000000008/DL0200000.pac: архива нет; русификатору он не нужен\n"
            "DLC/VSKFDLC000000009/DL0300000.pac: архива нет; русификатору он не нужен\n"
            "DLC/VSKFDLC000000006/VSKFDLC00000000600000.pac: оригинал\n"
            "Итог: русификатор не установлен, игра в исходном виде.\n");
  EXPECT_EQ(fresh.err, "");

  const std::string translated = "Итог: русификатор установлен; remove вернёт игру в исходный вид.";
  const std::string unfinished =
      "Итог: русификатор установлен не до конца; выполните remove, и игра вернётся в исходный вид.";
  const std::string file_check =
      "Итог: не все архивы в порядке (см. выше), и remove их не вернёт. Проверьте целостность "
      "файлов игры в её лаунчере; оставшиеся бэкапы (.jbak) затем уберёт vlmskf-rus remove ПАПКА.";
  const std::string not_opened =
      "Итог: не каждый файл выше удалось посмотреть, поэтому об игре в целом сказать нечего. "
      "Устраните причину, названную выше, и снова выполните status.";
  const char* kBackup = ".\\data\\GAME00000.pac.jbak";
  struct Case {
    std::function<void()> make;
    std::string line;
    std::string verdict;
    int status;
  };
  const Case cases[] = {
      {[] {}, "русифицирован; бэкап возвращает оригинал", translated, 0},
      // Half a translation: the system data archive put back alone.
      {[&] {
         game_.Write(fixture::kSystemData, originals_.at(fixture::kSystemData));
         game_.Remove(std::string(fixture::kSystemData) + ".jbak");
       },
       "русифицирован; бэкап возвращает оригинал", unfinished, 1},
      {[&] {
         Bytes cut = originals_.at(fixture::kGameData);
         cut.push_back(0);
         game_.Write(fixture::kGameData, cut);
       },
       "установка прервана; бэкап возвращает оригинал (выполните remove)", unfinished, 1},
      // The game's own archive, which the remove leaves, discarding the
      // backup; the others it puts back.
      {[&] { game_.Write(fixture::kGameData, fixture::MakeArchive(fixture::GameDataEntries(), 9)); },
       "бэкап не соответствует архиву", unfinished, 1},
      {[&] { game_.Remove(kBackup); },
       "русифицирован, но бэкапа, который вернул бы оригинал, нет: remove и install не помогут, "
       "нужна проверка файлов игры",
       file_check, 1},
      {[&] {
         game_.Remove(fixture::kGameData);
         game_.Write(std::string(fixture::kGameData) + "\\in-the-way", {1});
       },
       "не удалось посмотреть: на его месте не обычный файл (папка, канал или устройство)", not_opened, 1},
      {[&] { game_.Remove(fixture::kGameData); },
       "архива нет, но есть его бэкап: remove не пройдёт, нужна проверка файлов игры", file_check, 1},
      // A folder where the backup was is no way back.
      {[&] {
         game_.Remove(kBackup);
         game_.Write(std::string(kBackup) + "\\in-the-way", {1});
       },
       "русифицирован, но бэкапа, который вернул бы оригинал, нет: remove и install не помогут, "
       "нужна проверка файлов игры",
       file_check, 1},
      {[&] {
         game_.Remove(fixture::kGameData);
         game_.Remove(kBackup);
       },
       "архива нет, а игре он нужен: нужна проверка файлов игры", file_check, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " / " + c.verdict);
    for (const auto& [path, bytes] : originals_) {
      game_.Remove(path);
      game_.Write(path, bytes);
      game_.Remove(path + ".jbak");
    }
    ASSERT_EQ(Run({"install", Folder()}).status, Code(ExitCode::Done));
    c.make();
    const auto before = Snapshot();
    Outcome outcome = Run({"status", Folder()});
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out.substr(0, outcome.out.find('\n')), "data/GAME00000.pac: " + c.line);
    EXPECT_EQ(outcome.out.substr(outcome.out.rfind('\n', outcome.out.size() - 2) + 1), c.verdict + "\n");
    EXPECT_EQ(Snapshot(), before);
    // JSON tells the same, with the same exit status.
    EXPECT_EQ(Run({"status", "--json", Folder()}).status, c.status);
  }
}

TEST_F(ToolTest, StatusAsJson) {
  game_.Write(".\\data\\GAME00001.pac", fixture::MakeArchive(fixture::Dlc6Entries(), 3));
  const auto json = [](const std::string& mine, const std::string& verdict) {
    return "{\"archives\": [\n"
           "  {\"path\": \"data/GAME00000.pac\", \"state\": \"" + mine + "\", \"installed_into\": true},\n"
           "  {\"path\": \"data/GAME00001.pac\", \"state\": \"original\", \"installed_into\": false},\n"
           "  {\"path\": \"data/SYSTEM00000.pac\", \"state\": \"" + mine + "\", \"installed_into\": true},\n"
           "  {\"path\": \"DLC/VSKFDLC000000007/DL0100000.pac\", \"state\": \"absent\", \"installed_into\": false},\n"
           "  {\"path\": \"DLC/VSKFDLC000000008/DL0200000.pac\", \"state\": \"absent\", \"installed_into\": false},\n"
           "  {\"path\": \"DLC/VSKFDLC000000009/DL0300000.pac\", \"state\": \"absent\", \"installed_into\": false},\n"
           "  {\"path\": \"DLC/VSKFDLC000000006/VSKFDLC00000000600000.pac\", \"state\": \"" + mine +
           "\", \"installed_into\": true}\n"
           "], \"verdict\": \"" + verdict + "\"}\n";
  };
  Outcome fresh = Run({"status", "--json", Folder()});
  EXPECT_EQ(fresh.status, 0);
  EXPECT_EQ(fresh.out, json("original", "original"));
  EXPECT_EQ(fresh.err, "");

  ASSERT_EQ(Run({"install", Folder()}).status, 0);
  Outcome installed = Run({"status", Folder(), "--json"});
  EXPECT_EQ(installed.status, 0);
  EXPECT_EQ(installed.out, json("translated", "translated"));

  std::filesystem::remove(game_.HostPath(".\\data\\SYSTEM00000.pac.jbak"));
  Outcome broken = Run({"status", "--json", Folder()});
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.out.find("{\"path\": \"data/SYSTEM00000.pac\", \"state\": \"translated-without-backup\", "),
            std::string::npos) << broken.out;
  EXPECT_NE(broken.out.find("\"verdict\": \"not-in-order\""), std::string::npos) << broken.out;

  // A file error while the archives are looked at (a disk that fails the
  // first read of the first backup): the message as JSON too, with the exit status.
  Launch failing_disk;
  failing_disk.prefix = {FAIL_READS};
  Outcome failed = Run({"status", "--json", Folder()}, failing_disk);
  EXPECT_EQ(failed.status, Code(ExitCode::Failed));
  const std::string io_error =
      "Ошибка ввода-вывода при обращении к файлу " + game_.HostPath(".\\data\\GAME00000.pac.jbak") + ".";
  EXPECT_EQ(failed.err, io_error + "\n");
  EXPECT_EQ(failed.out, "{\"error\": \"" + io_error + "\", \"exit_status\": 1}\n");

  // A folder that is no game's: the refusal as JSON too, beside the message.
  Outcome wrong = Run({"status", "--json", "нет \"такой\""});
  EXPECT_EQ(wrong.status, Code(ExitCode::WrongPath));
  const std::string message =
      "Неверный путь: в папке «нет \"такой\"» нет VelmoriaSkyforge.exe. Укажите папку игры, в которой он лежит.";
  EXPECT_EQ(wrong.err, message + "\n");
  EXPECT_EQ(wrong.out,
            "{\"error\": \"Неверный путь: в папке «нет \\\"такой\\\"» нет VelmoriaSkyforge.exe. Укажите папку "
            "игры, в которой он лежит.\", \"exit_status\": 3}\n");
}

TEST_F(ToolTest, CheckSetsReportsEachSetAgainstTheGame) {
  Outcome fits = Run({"check-sets", Folder()});
  EXPECT_EQ(fits.status, 0);
  EXPECT_EQ(fits.err, "");
  // Position 0 means that the output begins with this line. The text stops before the number of
  // bytes, which depends on the translation's files.
  EXPECT_EQ(fits.out.find("Набор 129, data/GAME00000.pac: замен: 193; будет дописано байт: "), 0u);
  EXPECT_NE(fits.out.find("\nНабор 130, data/SYSTEM00000.pac: замен: 4; "), std::string::npos);
  EXPECT_NE(fits.out.find("\nНабор 135, DLC/VSKFDLC000000006/VSKFDLC00000000600000.pac: замен: 2; "),
            std::string::npos);

  std::vector<fixture::Entry> entries = fixture::GameDataEntries();
  // Only the letter case differs, and names are compared with it, so this replacement finds no
  // entry and is skipped.
  entries[304].name = "event\\script\\0001\\MAIN.cl3";
  // Both names still exist, but each at the other's number, so the replacements must follow the
  // names and not the recorded targets.
  std::swap(entries[305].name, entries[310].name);
  game_.Write(fixture::kGameData, fixture::MakeArchive(entries, 1));
  game_.Remove(fixture::kDlc6);
  const auto before = Snapshot();
  Outcome misfits = Run({"check-sets", Folder()});
  EXPECT_EQ(misfits.status, Code(ExitCode::Failed));
  // Keeps to the part on set 129, so a matching line under another set cannot satisfy the checks.
  const std::string game = misfits.out.substr(0, misfits.out.find("Набор 130"));
  EXPECT_NE(game.find("\n  пропущена, в архиве нет такого имени: set129.list:11 event\\script\\0001\\main.cl3\n"),
            std::string::npos) << game;
  // The name recorded for 305 now stands at 310, so its data goes to 310, and the one recorded for
  // 310 goes to 305 in the next check. The number after the colon is the line in set129.list.
  EXPECT_NE(game.find("\n  по имени: set129.list:12 event\\script\\0002\\main.cl3 (записана цель 305, ляжет в запись 310)\n"),
            std::string::npos) << game;
  EXPECT_NE(game.find("\n  по имени: set129.list:17 event\\script\\0007\\main.cl3 (записана цель 310, ляжет в запись 305)\n"),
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
  for (const char* command : {"install [ПАПКА]", "remove [ПАПКА]", "status [ПАПКА]", "check-sets ПАПКА",
                              "\n  vlmskf-rus status --json [ПАПКА]  то же в JSON, для лаунчеров и скриптов\n",
                              "Без ПАПКИ install, remove и status ищут игру сами: в библиотеках\n"
                              "Steam (~/.local/share/Steam, ~/.steam/steam, Flatpak:\n"
                              "~/.var/app/com.valvesoftware.Steam/.local/share/Steam, Snap:\n"
                              "~/snap/steam/common/.local/share/Steam и каждая библиотека из их\n"
                              "libraryfolders.vdf, карта памяти Steam Deck тоже) и в записях Heroic о его\n"
                              "играх GOG и Epic (~/.config/heroic, Flatpak:\n"
                              "~/.var/app/com.heroicgameslauncher.hgl/config/heroic).",
                              "\n  vlmskf-rus --version         версия\n",
                              "Об успехе install и remove говорят одной строкой в стандартный\n"
                              "вывод, туда же идут отчёты status и check-sets; сообщения об ошибках идут\n"
                              "в стандартный поток ошибок. Прежде чем что-то менять, install и remove ищут\n"
                              "другую программу, у которой открыт архив игры (игру под Proton, её лаунчер),\n"
                              "и, если находят, называют её и ничего не меняют.\n"})
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
  EXPECT_EQ(help.out.substr(help.out.find("Код завершения:")),
      "Код завершения:\n"
      "  0   готово (для remove — и когда удалять было нечего); для status — игра\n"
      "      в исходном виде или русифицирована целиком, и remove вернёт каждый архив;\n"
      "      для check-sets — все замены будут применены\n"
      "  1   установка не удалась; для status — игра не в одном из этих двух видов;\n"
      "      для check-sets — какие-то замены не будут применены\n"
      "  2   русификатор уже установлен\n"
      "  3   неверный путь: в папке нет VelmoriaSkyforge.exe, или в неё нельзя войти,\n"
      "      или её содержимое нельзя просмотреть\n"
      "  4   уже запущено: с этой же папкой игры работает другая копия русификатора\n"
      "      (в том числе программа под Wine); с другими папками можно работать\n"
      "  6   удаление не удалось\n"
      "  7   файловая система папки игры не дала её заблокировать (например, сетевая\n"
      "      папка без службы блокировок): ничего не изменено\n"
      "  64  неверная команда; без ПАПКИ — игра не найдена или найдена не одна\n");

  Outcome version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "vlmskf-rus 2.2\n");
  EXPECT_EQ(version.err, "");

  const std::pair<std::vector<std::string>, std::string> wrong[] = {
      {{}, "не указана команда."},
      {{"check-sets"}, "не указана папка игры."},
      {{"uninstall", Folder()}, "неизвестная команда «uninstall»."},
      {{"install", Folder(), "extra"}, "лишний аргумент «extra»."},
      {{"--help", "x"}, "лишний аргумент «x»."},
      {{"install", "--json", Folder()}, "неизвестный параметр «--json»."},
      {{"status", "--verbose", Folder()}, "неизвестный параметр «--verbose»."},
      {{"--versions"}, "неизвестная команда «--versions»."},
  };
  for (const auto& [args, what] : wrong) {
    SCOPED_TRACE(what);
    Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 64);
    EXPECT_EQ(outcome.err, "vlmskf-rus: " + what +
                               "\nИспользование: vlmskf-rus install|remove|status|check-sets ПАПКА\n"
                               "Подробнее: vlmskf-rus --help\n");
    EXPECT_EQ(outcome.out, "");
  }
  ExpectAll(Recovery::Original);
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
  const auto fifo = [](const std::string& path) {
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  };
  // A sparse archive of the given length whose header counts `entries`.
  const auto sparse = [&](uint64_t length, uint32_t entries) {
    Bytes head = originals_.at(fixture::kGameData);
    StoreLE32(head.data() + fixture::kCountAt, entries);
    game_.Write(fixture::kGameData, head);
    ASSERT_EQ(::truncate(game_data.c_str(), static_cast<off_t>(length)), 0);
  };
  PosixPlatform other_program;
  std::optional<FolderLock> held;
  // Every file's length and head: the sparse archives are too big to read.
  const auto listing = [&] {
    std::map<std::string, std::pair<uintmax_t, std::string>> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(game_.root())) {
      if (!e.is_regular_file()) continue;
      std::string head(64 * 1024, '\0');
      std::ifstream in(e.path(), std::ios::binary);
      in.read(head.data(), static_cast<std::streamsize>(head.size()));
      head.resize(static_cast<size_t>(in.gcount()));
      files[e.path().string()] = {e.file_size(), head};
    }
    return files;
  };

  struct Row {
    const char* what;
    std::function<void()> make;
    std::string err;
    int status;
  };
  const Row rows[] = {
      {"a pipe for the system data archive", [&] { fifo(system_data); },
       "Не удалось открыть файл SYSTEM00000\nРусификатор не установлен!\n", 1},
      {"a pipe at the game data backup", [&] { fifo(game_backup); },
       CannotOpenBackup("data/GAME00000.pac.jbak") + "Русификатор не установлен!\n", 1},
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
       "Не удалось открыть файл GAME00000\nРусификатор не установлен!\n", 1},
      // Its table, 20 + 288 * 14913081 bytes, fits the file, but not in 32 bits.
      {"a game data archive of 4.3 GB", [&] { sparse(4'300'000'000ull, 14'913'081); },
       "Файл GAME00000 занимает 4 ГБ или больше, а архивы игры меньше: он повреждён. "
       "Проверьте целостность файлов игры.\nРусификатор не установлен!\n", 1},
      {"a table of 4000000 records in a 1.2 GB archive", [&] { sparse(1'200'000'000ull, 4'000'000); },
       "Файл GAME00000 повреждён: в его заголовке больше записей, чем бывает в архивах игры.\nРусификатор не установлен!\n", 1},
      {"another program at work in the folder",
       [&] {
         held = other_program.LockGameFolder(cp1251::FromUtf16(cp1251::Utf8ToUtf16(game_data)));
         ASSERT_EQ(held->state(), FolderLock::State::Held);
       },
       "Уже запущено!\n", Code(ExitCode::AlreadyRunning)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove_all(game_.root());
    game_.AddGame(true);
    game_.Write("..\\precious.txt", {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'});
    row.make();
    const auto before = listing();
    Outcome outcome = Run({"install", Folder()});
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.err, row.err);
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(Slurp(outside), "precious");
    EXPECT_FALSE(std::filesystem::exists(game_.HostPath(".\\data\\SYSTEM00000.pac.jbak")));
    // The status report looks at the same files and must not hang on them.
    EXPECT_GE(Run({"status", Folder()}).status, 0);

    held.reset();
    std::filesystem::remove_all(game_.root());
    game_.AddGame(true);
    ASSERT_EQ(Run({"install", Folder()}).status, 0);
    ASSERT_EQ(Run({"remove", Folder()}).status, 0);
    ExpectAll(Recovery::Original);
  }
}

// A remove that meets another program, or a backup that is a pipe, says so
// and changes nothing; once the hazard is gone, a remove finishes.
TEST_F(ToolTest, AHostileRemoveSaysWhyAndTheNextOneFinishes) {
  ASSERT_EQ(Run({"install", Folder()}).status, 0);
  PosixPlatform other_program;
  std::optional<FolderLock> held = other_program.LockGameFolder(
      cp1251::FromUtf16(cp1251::Utf8ToUtf16(game_.HostPath(fixture::kGameData))));
  ASSERT_EQ(held->state(), FolderLock::State::Held);
  const auto installed = Snapshot();
  Outcome busy = Run({"remove", Folder()});
  EXPECT_EQ(busy.status, Code(ExitCode::AlreadyRunning));
  EXPECT_EQ(busy.err, "Уже запущено!\n");
  EXPECT_EQ(Snapshot(), installed);
  held.reset();

  const std::string system_backup = game_.HostPath(".\\data\\SYSTEM00000.pac.jbak");
  const Bytes backup = fixture::ReadHostFile(system_backup);
  std::filesystem::remove(system_backup);
  ASSERT_EQ(::mkfifo(system_backup.c_str(), 0644), 0);
  const auto with_pipe = Snapshot();
  Outcome pipe = Run({"remove", Folder()});
  EXPECT_EQ(pipe.status, Code(ExitCode::RemoveFailed));
  EXPECT_EQ(pipe.err, StillTranslated("data/SYSTEM00000.pac") + "Вас спасет только проверка кэша!\n");
  EXPECT_EQ(Snapshot(), with_pipe);

  std::filesystem::remove(system_backup);
  game_.Write(".\\data\\SYSTEM00000.pac.jbak", backup);
  ASSERT_EQ(Run({"remove", Folder()}).status, 0);
  ExpectAll(Recovery::Original);
}

// A folder or a pipe where the system data backup should be, or an older
// backup a flipped bit has spoilt, leaves that archive no way back: the remove puts no other archive back either, for
// the game half translated is broken, and names the file check, after
// which a remove clears what is left. Where the archive should be, it is
// an obstacle that can be taken away: nothing changes, and once it is
// gone a remove goes through.
TEST_F(ToolTest, ARemoveThatCannotTakeEveryArchiveBackChangesNone) {
  const std::string system_data = game_.HostPath(fixture::kSystemData);
  const std::string system_backup = system_data + ".jbak";
  const std::function<void(const std::string&)> folder = [](const std::string& path) {
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
  };
  const std::function<void(const std::string&)> pipe = [](const std::string& path) {
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  };
  // A backup as installs before the checksum trailer wrote it, with one
  // bit flipped: the old offset of a replaced record now points past the
  // old end, which no archive's table does.
  const std::function<void(const std::string&)> older_flipped = [](const std::string& path) {
    Bytes b = fixture::ReadHostFile(path);
    const uint32_t h = LoadLE32(b.data() + 4);
    b.resize(12 + 2 * uint64_t(h));
    for (uint64_t at = 20; at + 288 <= h; at += 288) {
      if (std::equal(b.begin() + 8 + at, b.begin() + 8 + at + 288, b.begin() + 12 + h + at)) continue;
      b[8 + at + 284 + 3] ^= 0x80;
      break;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()), b.size());
  };
  const std::string file_check = "Вас спасет только проверка кэша!\n";
  const std::string no_way_back =
      "data/SYSTEM00000.pac: русифицирован, но бэкапа, который вернул бы оригинал, нет: remove и install не "
      "помогут, нужна проверка файлов игры";
  const std::string not_a_file =
      "Не удалось открыть для записи файл data/SYSTEM00000.pac: на его месте не обычный файл (папка, ссылка "
      "или устройство).\nУберите его оттуда и попробуйте ещё раз.\n"
      "Русификатор не удалён, но ничего не потеряно: игра осталась как была.\n"
      "Сделайте то, что сказано выше, и выполните vlmskf-rus remove ПАПКА ещё раз.\n";
  struct Row {
    const char* what;
    std::function<void(const std::string&)> obstacle;
    bool at_backup;
    std::string err;
    std::string status_line;
    // After the file check: what the remove says of what stands at the backup.
    std::string cleared_err = {};
  };
  const std::string cannot_read = CannotOpenBackup("data/SYSTEM00000.pac.jbak");
  const std::string not_looked_at =
      "data/SYSTEM00000.pac: не удалось посмотреть: на его месте не обычный файл (папка, канал или устройство)";
  const Row rows[] = {
      {"a folder at the backup", folder, true, StillTranslated("data/SYSTEM00000.pac") + file_check, no_way_back,
       cannot_read},
      {"a pipe at the backup", pipe, true, StillTranslated("data/SYSTEM00000.pac") + file_check, no_way_back,
       cannot_read},
      {"an older backup with a bit flipped", older_flipped, true,
       StillTranslated("data/SYSTEM00000.pac") + file_check, no_way_back,
       "Файл бэкапа не соответствует файлу игры!\nАрхив data/SYSTEM00000.pac: его бэкап data/SYSTEM00000.pac.jbak "
       "не возвращает оригинал этого архива.\n"},
      {"a folder at the archive", folder, false, not_a_file, not_looked_at},
      {"a pipe at the archive", pipe, false, not_a_file, not_looked_at},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove_all(game_.root());
    game_.AddGame(true);
    ASSERT_EQ(Run({"install", Folder()}).status, Code(ExitCode::Done));
    const std::string moved = scratch_.root() + "/SYSTEM00000.pac";
    if (!row.at_backup) std::filesystem::rename(system_data, moved);
    row.obstacle(row.at_backup ? system_backup : system_data);
    const auto before = Snapshot();

    Outcome removed = Run({"remove", Folder()});
    EXPECT_EQ(removed.status, Code(ExitCode::RemoveFailed));
    EXPECT_EQ(removed.err, row.err);
    EXPECT_EQ(removed.out, "");
    EXPECT_EQ(Snapshot(), before);

    Outcome status = Run({"status", Folder()});
    EXPECT_EQ(status.status, 1);
    EXPECT_NE(status.out.find("\n" + row.status_line + "\n"), std::string::npos) << status.out;
    EXPECT_EQ(Snapshot(), before);

    if (row.at_backup) {
      // The launcher's file check; the remove then clears the backups, and
      // names what stands where the system data backup was.
      for (const auto& [path, bytes] : originals_) game_.Write(path, bytes);
      Outcome cleared = Run({"remove", Folder()});
      EXPECT_EQ(cleared.status, 0);
      EXPECT_EQ(cleared.err, row.cleared_err);
      EXPECT_EQ(cleared.out, "Удаление успешно произведено!\n");
      std::filesystem::remove(system_backup);
    } else {
      std::filesystem::remove(system_data);
      std::filesystem::rename(moved, system_data);
      Outcome finished = Run({"remove", Folder()});
      EXPECT_EQ(finished.status, 0);
      EXPECT_EQ(finished.err, "");
      EXPECT_EQ(finished.out, "Удаление успешно произведено!\n");
    }
    ExpectAll(Recovery::Original);
    EXPECT_EQ(Run({"status", Folder()}).status, 0);
  }
}

// A stray backup beside an archive the install never patches (here a
// 12-byte one beside a copy of an archive as game data 1) costs nothing:
// the status calls the game original, and the remove discards the backup
// with the mismatch message and says how the game stands.
TEST_F(ToolTest, AStrayBackupBesideAnArchiveTheInstallNeverPatchesCostsNothing) {
  const char* game1 = ".\\data\\GAME00001.pac";
  const Bytes copy = originals_.at(fixture::kGameData);
  Bytes stray(12, 0);
  StoreLE32(stray.data() + 8, 0xFFFFFFFFu);
  struct Row {
    bool installed;
    std::string out;
  };
  for (const Row& row : {Row{false, "Русификатор не установлен: удалять нечего.\n"},
                         Row{true, "Удаление успешно произведено!\n"}}) {
    SCOPED_TRACE(row.installed ? "installed" : "not installed");
    if (row.installed) ASSERT_EQ(Run({"install", Folder()}).status, Code(ExitCode::Done));
    game_.Write(game1, copy);
    game_.Write(std::string(game1) + ".jbak", stray);
    Outcome status = Run({"status", Folder()});
    EXPECT_NE(status.out.find("\ndata/GAME00001.pac: бэкап не соответствует архиву\n"), std::string::npos)
        << status.out;
    EXPECT_EQ(status.status, 0) << status.out;

    Outcome removed = Run({"remove", Folder()});
    EXPECT_EQ(removed.status, 0);
    EXPECT_EQ(removed.err, "Файл бэкапа не соответствует файлу игры!\nАрхив data/GAME00001.pac: его бэкап data/GAME00001.pac.jbak "
              "не возвращает оригинал этого архива.\n");
    EXPECT_EQ(removed.out, row.out);
    EXPECT_FALSE(game_.Exists(std::string(game1) + ".jbak"));
    EXPECT_EQ(game_.Read(game1), copy);
    ExpectAll(Recovery::Original);
    Outcome after = Run({"status", Folder()});
    EXPECT_EQ(after.status, 0);
    EXPECT_NE(after.out.find("\ndata/GAME00001.pac: оригинал; русификатор его не меняет\n"), std::string::npos)
        << after.out;
  }
}

// Wine and Proton find names whatever their letter case, so a folder the
// executable installed into may spell them otherwise than the catalogue.
TEST_F(ToolTest, NamesInAnotherLetterCaseAreInstalledAndRemoved) {
  const std::string dlc = game_.HostPath(fixture::kDlc6);
  // Keeps the folder part up to and including the slash and replaces the file name alone.
  const std::string lower = dlc.substr(0, dlc.rfind('/') + 1) + "vskfdlc00000000600000.pac";
  std::filesystem::rename(dlc, lower);
  std::filesystem::rename(game_.HostPath(".\\data"), game_.HostPath(".\\Data"));
  ASSERT_EQ(Run({"install", Folder()}).status, 0);
  // A new file takes its name as the catalogue spells it, as under Wine.
  const std::string dlc_backup = dlc.substr(0, dlc.rfind('/') + 1) + "VSKFDLC00000000600000.pac.jbak";
  EXPECT_GT(fixture::ReadHostFile(lower).size(), originals_.at(fixture::kDlc6).size());
  EXPECT_TRUE(std::filesystem::exists(dlc_backup));
  EXPECT_TRUE(std::filesystem::exists(game_.HostPath(".\\Data\\GAME00000.pac.jbak")));
  EXPECT_EQ(Run({"status", Folder()}).status, 0);

  Outcome removed = Run({"remove", Folder()});
  EXPECT_EQ(removed.status, 0);
  EXPECT_EQ(removed.out, "Удаление успешно произведено!\n");
  EXPECT_EQ(fixture::ReadHostFile(lower), originals_.at(fixture::kDlc6));
  EXPECT_EQ(game_.Read(".\\Data\\GAME00000.pac"), originals_.at(fixture::kGameData));
  EXPECT_EQ(game_.Read(".\\Data\\SYSTEM00000.pac"), originals_.at(fixture::kSystemData));
  // The remove has to find and delete the backup although its spelling no longer matches that of
  // its archive.
  EXPECT_FALSE(std::filesystem::exists(dlc_backup));
}

// As an ordinary user, with the DLC 6 backup writable but not readable
// (mode 200): the remove names it and keeps it, the install stops on it
// and writes nothing, and once it reads again the remove takes it back.
TEST_F(ToolTest, ABackupTheUserCannotReadIsNeverReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "running the tool as another user takes root";
  const Launch nobody = AsNobody();
  ASSERT_EQ(Run({"install", Folder()}, nobody).status, Code(ExitCode::Done));
  const std::string dlc_backup = game_.HostPath(std::string(fixture::kDlc6) + ".jbak");
  const Bytes backup = fixture::ReadHostFile(dlc_backup);
  ASSERT_EQ(::chmod(dlc_backup.c_str(), 0200), 0);
  const std::string said = CannotOpenBackup("DLC/VSKFDLC000000006/VSKFDLC00000000600000.pac.jbak");

  // Nothing is changed while one backup cannot be read.
  const auto translated = Snapshot();
  Outcome removed = Run({"remove", Folder()}, nobody);
  EXPECT_EQ(removed.status, Code(ExitCode::RemoveFailed));
  EXPECT_EQ(removed.err, said +
                             "Русификатор не удалён, но ничего не потеряно: игра осталась как была.\n"
                             "Выполните vlmskf-rus remove ПАПКА ещё раз от имени владельца папки игры.\n");
  EXPECT_EQ(Snapshot(), translated);
  Outcome status = Run({"status", Folder()}, nobody);
  EXPECT_NE(status.out.find("DLC/VSKFDLC000000006/VSKFDLC00000000600000.pac: бэкап не открывается: нет прав "
                            "(выполните команду от имени владельца папки игры); remove скажет, что с ним сделать\n"),
            std::string::npos)
      << status.out;

  const auto before = Snapshot();
  Outcome installed = Run({"install", Folder()}, nobody);
  EXPECT_EQ(installed.status, Code(ExitCode::Failed));
  EXPECT_EQ(installed.err, said + "Русификатор не установлен!\n");
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(fixture::ReadHostFile(dlc_backup), backup);

  ASSERT_EQ(::chmod(dlc_backup.c_str(), 0644), 0);
  EXPECT_EQ(Run({"remove", Folder()}, nobody).status, 0);
  ExpectAll(Recovery::Original);
}

// As an ordinary user, with the data folder writable but not listable (mode
// 333): the program cannot find its files by name there, so a backup made
// there would be lost to the remove. The install stops before it writes
// anything, says so and leaves no backup; once the folder may be listed,
// the install and the remove go through.
TEST_F(ToolTest, AFolderTheUserMayWriteButNotListGetsNoBackup) {
  if (::geteuid() != 0) GTEST_SKIP() << "running the tool as another user takes root";
  const Launch nobody = AsNobody();
  const std::string data = game_.root() + "/data";
  ASSERT_EQ(::chmod(data.c_str(), 0333), 0);
  const auto before = Snapshot();
  Outcome refused = Run({"install", Folder()}, nobody);
  EXPECT_EQ(refused.status, Code(ExitCode::Failed));
  EXPECT_EQ(refused.err,
            "Не удаётся просмотреть папку, в которой лежит data/GAME00000.pac: нет права на чтение её содержимого, "
            "поэтому не понять, есть ли там архив и его бэкап.\nРазрешите чтение этой папки (chmod u+r data) и "
            "повторите.\nРусификатор не установлен!\n");
  EXPECT_EQ(Snapshot(), before);

  ASSERT_EQ(::chmod(data.c_str(), 0755), 0);
  EXPECT_EQ(Run({"install", Folder()}, nobody).status, Code(ExitCode::Done));
  ExpectAll(Recovery::Patched);
  EXPECT_EQ(Run({"remove", Folder()}, nobody).status, 0);
  ExpectAll(Recovery::Original);
}

// As an ordinary user, with something the player may mend in the way of a
// translated game: the status names it on its line with the step that
// mends it, and its last line follows; the remove says the same and changes
// nothing; once it is mended, the remove goes through.
TEST_F(ToolTest, AnObstacleIsNamedWithItsStepAndTheRemoveWaitsForIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "running the tool as another user takes root";
  const std::string nothing_changed =
      "Русификатор не удалён, но ничего не потеряно: игра осталась как была.\n"
      "Сделайте то, что сказано выше, и выполните vlmskf-rus remove ПАПКА ещё раз.\n";
  const std::string not_looked_at =
      "Итог: не каждый файл выше удалось посмотреть, поэтому об игре в целом сказать нечего. "
      "Устраните причину, названную выше, и снова выполните status.";
  struct Row {
    const char* what;
    const char* path;  // its mode is changed, and then given back
    mode_t mode;
    std::string status_line;
    std::string remove_err;
  };
  const Row rows[] = {
      {"a data folder that may be entered but not listed", ".\\data", 0311,
       "data/GAME00000.pac: не удалось посмотреть: содержимое папки нельзя просмотреть (chmod u+r data)",
       "Не удаётся просмотреть папку, в которой лежит data/GAME00000.pac: нет права на чтение её содержимого, "
       "поэтому не понять, есть ли там архив и его бэкап.\nРазрешите чтение этой папки (chmod u+r data) и "
       "повторите.\n"},
      {"a game data archive without its write bit", fixture::kGameData, 0444,
       "data/GAME00000.pac: бэкап возвращает оригинал, но архив не открывается для записи: он помечен «только "
       "для чтения» (chmod u+w data/GAME00000.pac); remove сейчас не пройдёт",
       "Не удалось открыть для записи файл data/GAME00000.pac: он помечен «только для чтения».\n"
       "Снимите отметку: chmod u+w data/GAME00000.pac — и повторите.\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove_all(game_.root());
    game_.AddGame(true);
    const Launch nobody = AsNobody();
    ASSERT_EQ(Run({"install", Folder()}, nobody).status, Code(ExitCode::Done));
    const std::string path = game_.HostPath(row.path);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    ASSERT_EQ(::chmod(path.c_str(), row.mode), 0);
    const auto installed = Snapshot();

    Outcome status = Run({"status", Folder()}, nobody);
    EXPECT_EQ(status.status, Code(ExitCode::Failed));
    EXPECT_EQ(status.out.substr(0, status.out.find('\n')), row.status_line);
    EXPECT_TRUE(status.out.ends_with("\n" + not_looked_at + "\n")) << status.out;
    Outcome removed = Run({"remove", Folder()}, nobody);
    EXPECT_EQ(removed.status, Code(ExitCode::RemoveFailed));
    EXPECT_EQ(removed.err, row.remove_err + nothing_changed);
    EXPECT_EQ(removed.out, "");
    EXPECT_EQ(Snapshot(), installed);

    ASSERT_EQ(::chmod(path.c_str(), st.st_mode & 07777), 0);
    Outcome finished = Run({"remove", Folder()}, nobody);
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.out, "Удаление успешно произведено!\n");
    ExpectAll(Recovery::Original);
  }
}

// A remove cut after the game data's table went back leaves its data
// behind it and the backup that cuts them. In a data folder this user may
// enter but not list, the install cannot see that backup: it changes
// nothing and says why, and once the folder may be read the remove puts
// the archive back byte for byte.
TEST_F(ToolTest, AnInstallThatCannotSeeTheBackupsChangesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "running the tool as another user takes root";
  const Launch nobody = AsNobody();
  ASSERT_EQ(Run({"install", Folder()}, nobody).status, Code(ExitCode::Done));
  const Bytes installed = game_.Read(fixture::kGameData);
  Bytes left = originals_[fixture::kGameData];
  left.insert(left.end(), installed.begin() + left.size(), installed.end());
  game_.Write(fixture::kGameData, left);
  const std::string data = game_.HostPath(".\\data");
  ASSERT_EQ(::chmod(data.c_str(), 0311), 0);
  const auto before = Snapshot();

  Outcome again = Run({"install", Folder()}, nobody);
  EXPECT_EQ(again.status, Code(ExitCode::Failed));
  EXPECT_EQ(again.err,
            "Не удаётся просмотреть папку, в которой лежит data/GAME00000.pac: нет права на чтение её содержимого, "
            "поэтому не понять, есть ли там архив и его бэкап.\nРазрешите чтение этой папки (chmod u+r data) и "
            "повторите.\nРусификатор не установлен!\n");
  EXPECT_EQ(Snapshot(), before);

  ASSERT_EQ(::chmod(data.c_str(), 0755), 0);
  Outcome removed = Run({"remove", Folder()}, nobody);
  EXPECT_EQ(removed.status, 0);
  EXPECT_EQ(removed.out, "Удаление успешно произведено!\n");
  ExpectAll(Recovery::Original);
}

// A game folder this user may enter but not list hides the game
// executable: every command says that, not that the executable is absent,
// and goes ahead once the folder may be read.
TEST_F(ToolTest, AGameFolderThatCannotBeListedIsToldApartFromAWrongOne) {
  if (::geteuid() != 0) GTEST_SKIP() << "running the tool as another user takes root";
  const Launch nobody = AsNobody();
  ASSERT_EQ(::chmod(Folder().c_str(), 0311), 0);
  const auto before = Snapshot();
  for (const char* command : {"install", "remove", "status", "check-sets"}) {
    SCOPED_TRACE(command);
    Outcome outcome = Run({command, "моя игра"}, nobody);
    EXPECT_EQ(outcome.status, Code(ExitCode::WrongPath));
    EXPECT_EQ(outcome.err, "Неверный путь: содержимое папки «моя игра» нельзя просмотреть (нет права на чтение "
                           "папки), и не проверить, лежит ли в ней VelmoriaSkyforge.exe. Разрешите чтение "
                           "(chmod u+r ПАПКА) или укажите другую папку.\n");
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_EQ(Snapshot(), before);
  ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
  EXPECT_EQ(Run({"install", "моя игра"}, nobody).status, Code(ExitCode::Done));
  ExpectAll(Recovery::Patched);
}

// Two copies of the tool started at once on one game folder meet at it.
TEST_F(ToolTest, TwoToolsAtOnceInstallOnce) {
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    std::filesystem::remove_all(game_.root());
    game_.AddGame(true);
    std::vector<pid_t> pids;
    for (int i = 0; i < 2; ++i) {
      const std::string out = scratch_.root() + "/.out" + std::to_string(i);
      pids.push_back(Spawn({"install", game_.root()}, Launch(), out, out));
      ASSERT_GT(pids.back(), 0);
    }
    std::vector<int> codes;
    for (pid_t pid : pids) {
      int status = 0;
      waitpid(pid, &status, 0);
      codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes[0], 0);
    EXPECT_TRUE(codes[1] == Code(ExitCode::AlreadyRunning) || codes[1] == Code(ExitCode::AlreadyInstalled))
        << codes[1];
    ExpectAll(Recovery::Patched);
    ASSERT_EQ(Run({"remove", Folder()}).status, 0);
    ExpectAll(Recovery::Original);
  }
}

}  // namespace
