#include "startup.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <stdexcept>

#include "cp1251.h"
#include "install.h"
#include "locked_run.h"
#include "recording_platform.h"
#include "test_env.h"
#include "texts.h"

namespace {

TEST(FolderFromArgument, AQuoteCostsTheFirstAndLastCharacter) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"C:\\Games\\Game", u"C:\\Games\\Game"},
      {u"\"C:\\My Games\\Game\"", u"C:\\My Games\\Game"},
      {u"\"C:\\Game\" ", u"C:\\Game\""},  // the last character, whatever it is
      {u"\"C:\\Game", u"C:\\Gam"},
      {u"\"\"", u""},
      {u"\"", u""},
      {u"data\\..\\game", u"data\\..\\game"},
  };
  for (const auto& [argument, folder] : cases)
    EXPECT_EQ(FolderFromArgument(argument), folder) << cp1251::Utf16ToUtf8(argument);
}

class StartupTest : public ::testing::Test {
 protected:
  TestEnv env{ShippedSets(SETS_DIR)};
  int windows_shown = 0;
  CVlmSkf_rusApp app{env.platform(), [this] { ++windows_shown; }};

  std::u16string Root() const { return cp1251::Utf8ToUtf16(env.folder.root()); }
};

TEST_F(StartupTest, AFolderArgumentInstallsWithoutAWord) {
  env.folder.AddGame(false);
  EXPECT_EQ(app.InitInstance(u"\"" + Root() + u"\""), ExitCode::Done);
  EXPECT_TRUE(env.platform().messages.empty());
  EXPECT_TRUE(env.folder.Exists(".\\data\\GAME00000.pac.jbak"));
  EXPECT_EQ(windows_shown, 0);
}

TEST_F(StartupTest, AFolderWithoutTheGameIsAWrongPath) {
  env.folder.AddGame(false);
  env.folder.Remove(fixture::kExecutable);
  auto before = env.Snapshot();
  EXPECT_EQ(app.InitInstance(Root()), ExitCode::WrongPath);
  // The written first line, then the folder given and what to do.
  EXPECT_EQ(env.platform().messages,
            std::vector<std::string>{cp1251::FromUtf16(
                u"Неверный путь!\r\nВ папке " + Root() +
                u" нет файла VelmoriaSkyforge.exe, или путь к нему длиннее 259 знаков.\r\n"
                u"Укажите папку, в которой лежит этот файл; если путь слишком длинный, перенесите игру "
                u"в папку с более коротким путём и повторите.")});
  EXPECT_EQ(env.Snapshot(), before);
  EXPECT_EQ(windows_shown, 0);
}

// Every file below the folder, with its bytes.
std::map<std::string, fixture::Bytes> FilesIn(const fixture::GameFolder& folder) {
  std::map<std::string, fixture::Bytes> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.root()))
    if (entry.is_regular_file()) files[entry.path().string()] = fixture::ReadHostFile(entry.path().string());
  return files;
}

std::string Cp1251(const std::string& utf8) { return cp1251::FromUtf16(cp1251::Utf8ToUtf16(utf8)); }

std::string CannotEnter(const std::string& folder_utf8) {
  return Cp1251("Не удалось открыть папку " + folder_utf8 +
                ": к ней нет доступа или путь к ней слишком длинный.\r\n"
                "Проверьте права доступа к папке или перенесите игру в папку с более коротким "
                "путём и повторите.");
}

// Started in one game folder with another as its argument, which the host
// will not enter: the folder it was started in must not be taken instead.
TEST_F(StartupTest, AFolderThatCannotBeEnteredIsRefusedAndNothingChanges) {
  struct Unenterable : RecordingPlatform {
    using RecordingPlatform::RecordingPlatform;
    bool SetCurrentDirectory(const std::u16string&) override { return false; }
    // Leaves the lock to the next run, which stands for the next start.
    bool AcquireSingleInstanceLock(const std::string&) override { return true; }
  };
  env.folder.AddGame(false);
  fixture::GameFolder other;
  other.AddGame(false);
  const auto here = FilesIn(env.folder), there = FilesIn(other);

  Unenterable unenterable(env.platform());
  CVlmSkf_rusApp refused{unenterable, [] { FAIL() << "window shown"; }};
  EXPECT_EQ(refused.InitInstance(u"\"" + cp1251::Utf8ToUtf16(other.root()) + u"\""),
            ExitCode::WrongPath);
  EXPECT_EQ(env.platform().messages, std::vector<std::string>{CannotEnter(other.root())});
  EXPECT_EQ(FilesIn(env.folder), here);
  EXPECT_EQ(FilesIn(other), there);

  // Where the folder can be entered, the next start installs there alone.
  EXPECT_EQ(app.InitInstance(cp1251::Utf8ToUtf16(other.root())), ExitCode::Done);
  EXPECT_TRUE(other.Exists(".\\data\\GAME00000.pac.jbak"));
  EXPECT_EQ(FilesIn(env.folder), here);
}

// The same for real: a folder that this user may list but not enter.
// Run as root, the run drops to an unprivileged user first.
TEST(StartupAsAnotherUser, AFolderTheUserMayNotEnterIsRefusedAndNothingChanges) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  constexpr uid_t kNobody = 65534;
  TestEnv env{ShippedSets(SETS_DIR)};
  env.folder.AddGame(false);
  fixture::GameFolder other, runtime_dir;
  other.AddGame(false);
  // The start folder is the user's own, so that an install there would go
  // through; the other one may be listed, not entered.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(env.folder.root()))
    ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown(env.folder.root().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown(runtime_dir.root().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(other.root().c_str(), 0444), 0);
  const auto here = FilesIn(env.folder), there = FilesIn(other);

  auto run_as_nobody = [&] {
    setenv("XDG_RUNTIME_DIR", runtime_dir.root().c_str(), 1);
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
    CVlmSkf_rusApp app{env.platform(), [] {}};
    const ExitCode exit_code = app.InitInstance(cp1251::Utf8ToUtf16(other.root()));
    for (const std::string& message : env.platform().messages)
      std::fprintf(stderr, "%s\n", cp1251::ToUtf8(message).c_str());
    _exit(static_cast<int>(exit_code));
  };
  EXPECT_EXIT(run_as_nobody(), testing::ExitedWithCode(static_cast<int>(ExitCode::WrongPath)),
              "^" + cp1251::ToUtf8(CannotEnter(other.root())) + "\n$");
  ASSERT_EQ(chmod(other.root().c_str(), 0755), 0);
  EXPECT_EQ(FilesIn(env.folder), here);
  EXPECT_EQ(FilesIn(other), there);

  // Once the folder may be entered, the same start installs there alone.
  CVlmSkf_rusApp again{env.platform(), [] {}};
  EXPECT_EQ(again.InitInstance(cp1251::Utf8ToUtf16(other.root())), ExitCode::Done);
  EXPECT_TRUE(other.Exists(".\\data\\GAME00000.pac.jbak"));
  EXPECT_EQ(FilesIn(env.folder), here);
}

// Each case is its own run: the lock is held until the platform goes.
TEST(StartupResults, ResultsBecomeExitCodes) {
  struct Case {
    const char* what;
    std::function<void(TestEnv&)> prepare;
    ExitCode expected;
  };
  const Case cases[] = {
      {"installed", [](TestEnv&) {}, ExitCode::Done},
      {"already installed", [](TestEnv& env) { LockedInstall(env.platform()); },
       ExitCode::AlreadyInstalled},
      {"failed", [](TestEnv& env) { env.sets().erase(130); }, ExitCode::Failed},
  };
  for (const Case& c : cases) {
    TestEnv env{ShippedSets(SETS_DIR)};
    env.folder.AddGame(false);
    c.prepare(env);
    CVlmSkf_rusApp app{env.platform(), [] { FAIL() << "window shown"; }};
    EXPECT_EQ(app.InitInstance(cp1251::Utf8ToUtf16(env.folder.root())), c.expected) << c.what;
  }
}

TEST_F(StartupTest, AFileErrorIsShownAndEndsTheRun) {
  env.folder.AddGame(false);
  env.platform().Arm(Fault::FailingDisk, 1);  // the first write is the game data's backup
  EXPECT_EQ(app.InitInstance(Root()), ExitCode::Failed);
  EXPECT_EQ(windows_shown, 0);
  ASSERT_EQ(env.platform().shown_file_errors.size(), 1u);
  EXPECT_NE(env.platform().shown_file_errors[0].full_path().find(u"GAME00000.pac.jbak"),
            std::u16string::npos);
}

// Memory that runs out, or any other failure that is not a file's, while
// the sets load: the run says so, ends as failed and has written nothing,
// and the next install goes through.
TEST(StartupFailures, AnyFailureIsShownAndLeavesTheGameAsItWas) {
  struct Failing : RecordingPlatform {
    using RecordingPlatform::RecordingPlatform;
    std::function<void()> raise;
    std::optional<ByteView> EmbeddedData(int number) override {
      raise();
      return RecordingPlatform::EmbeddedData(number);
    }
  };
  const std::pair<std::function<void()>, const char8_t*> cases[] = {
      {[] { throw std::bad_alloc(); },
       u8"Не хватает памяти, и русификатор прервал работу. Закройте другие программы и повторите."},
      {[] { throw std::length_error("vector"); },
       u8"Непредвиденная ошибка, и русификатор прервал работу. Повторите; если не поможет, "
       u8"проверьте целостность файлов игры."},
  };
  for (const auto& [raise, text] : cases) {
    TestEnv env{ShippedSets(SETS_DIR)};
    env.folder.AddGame(true);
    const auto before = env.Snapshot();
    Failing failing(env.platform());
    failing.raise = raise;
    CVlmSkf_rusApp app{failing, [] { FAIL() << "window shown"; }};
    EXPECT_EQ(app.InitInstance(cp1251::Utf8ToUtf16(env.folder.root())), ExitCode::Failed);
    EXPECT_EQ(env.platform().messages,
              std::vector<std::string>{cp1251::FromUtf16(cp1251::Utf8ToUtf16(
                  reinterpret_cast<const char*>(text)))});
    EXPECT_EQ(env.Snapshot(), before);

    EXPECT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
  }
}

TEST_F(StartupTest, WithoutAnArgumentTheWindowRuns) {
  env.folder.AddGame(false);
  EXPECT_EQ(app.InitInstance(u""), ExitCode::Done);
  EXPECT_EQ(windows_shown, 1);
  // The window alone: nothing installed, nothing said.
  EXPECT_FALSE(env.folder.Exists(".\\data\\GAME00000.pac.jbak"));
  EXPECT_TRUE(env.platform().messages.empty());
}

TEST_F(StartupTest, ASecondInstanceStopsAtTheLock) {
  ASSERT_EQ(app.InitInstance(u""), ExitCode::Done);
  PosixPlatform other_process;
  FaultPlatform other(other_process);
  CVlmSkf_rusApp second{other, [] { FAIL() << "window shown"; }};
  // The lock is per open file description, so a second one in this
  // process stands for another process.
  EXPECT_EQ(second.InitInstance(u""), ExitCode::AlreadyRunning);
  EXPECT_EQ(other.messages, std::vector<std::string>{texts::kAlreadyRunning.str()});
}

}  // namespace
