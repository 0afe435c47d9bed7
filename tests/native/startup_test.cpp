#include "startup.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "cp1251.h"
#include "install.h"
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
  EXPECT_FALSE(app.InitInstance(u"\"" + Root() + u"\""));
  EXPECT_EQ(app.exit_code(), ExitCode::Installed);
  EXPECT_TRUE(env.platform().messages.empty());
  EXPECT_TRUE(env.folder.Exists(".\\data\\GAME00000.pac.jbak"));
  EXPECT_EQ(windows_shown, 0);
}

TEST_F(StartupTest, AFolderWithoutTheGameIsAWrongPath) {
  env.folder.AddGame(false);
  env.folder.Remove(fixture::kExecutable);
  auto before = env.Snapshot();
  EXPECT_FALSE(app.InitInstance(Root()));
  EXPECT_EQ(app.exit_code(), ExitCode::WrongPath);
  EXPECT_EQ(env.platform().messages, std::vector<std::string>{texts::kWrongPath.str()});
  EXPECT_EQ(env.Snapshot(), before);
}

// Each case is its own run: the lock is held until the platform goes.
TEST(StartupResults, ResultsBecomeExitCodes) {
  struct Case {
    const char* what;
    std::function<void(TestEnv&)> prepare;
    ExitCode expected;
  };
  const Case cases[] = {
      {"installed", [](TestEnv&) {}, ExitCode::Installed},
      {"already installed", [](TestEnv& env) { InstallTranslation(env.platform()); },
       ExitCode::AlreadyInstalled},
      {"failed", [](TestEnv& env) { env.sets().erase(130); }, ExitCode::Failed},
  };
  for (const Case& c : cases) {
    TestEnv env{ShippedSets(SETS_DIR)};
    env.folder.AddGame(false);
    c.prepare(env);
    CVlmSkf_rusApp app{env.platform(), [] {}};
    EXPECT_FALSE(app.InitInstance(cp1251::Utf8ToUtf16(env.folder.root())));
    EXPECT_EQ(app.exit_code(), c.expected) << c.what;
  }
}

TEST_F(StartupTest, AFileErrorIsShownAndEndsTheRun) {
  env.folder.AddGame(false);
  env.platform().Arm(Fault::FailingDisk, 1);  // the first write is the game data's backup
  EXPECT_FALSE(app.InitInstance(Root()));
  EXPECT_EQ(app.exit_code(), ExitCode::Failed);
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
    CVlmSkf_rusApp app{failing, [] {}};
    EXPECT_FALSE(app.InitInstance(cp1251::Utf8ToUtf16(env.folder.root())));
    EXPECT_EQ(app.exit_code(), ExitCode::Failed);
    EXPECT_EQ(env.platform().messages,
              std::vector<std::string>{cp1251::FromUtf16(cp1251::Utf8ToUtf16(
                  reinterpret_cast<const char*>(text)))});
    EXPECT_EQ(env.Snapshot(), before);

    EXPECT_EQ(InstallTranslation(env.platform()), InstallResult::Installed);
  }
}

TEST_F(StartupTest, WithoutAnArgumentTheWindowRuns) {
  EXPECT_FALSE(app.InitInstance(u""));
  EXPECT_EQ(windows_shown, 1);
  EXPECT_EQ(app.exit_code(), ExitCode::Installed);
}

TEST_F(StartupTest, ASecondInstanceStopsAtTheLock) {
  ASSERT_FALSE(app.InitInstance(u""));
  PosixPlatform other_process;
  FaultPlatform other(other_process);
  CVlmSkf_rusApp second{other, [] { FAIL() << "window shown"; }};
  // The lock is per open file description, so a second one in this
  // process stands for another process.
  EXPECT_FALSE(second.InitInstance(u""));
  EXPECT_EQ(second.exit_code(), ExitCode::AlreadyRunning);
  EXPECT_EQ(other.messages, std::vector<std::string>{texts::kAlreadyRunning.str()});
}

}  // namespace
