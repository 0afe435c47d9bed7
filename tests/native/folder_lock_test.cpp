#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "closing_message.h"
#include "cp1251.h"
#include "fault_sweep.h"
#include "forwarding_platform.h"
#include "install.h"
#include "locked_run.h"
#include "restore.h"
#include "startup.h"
#include "test_env.h"

// A folder lock that is not had ends the run before it looks at anything:
// the game stays as it was, the player reads why, and once the lock is
// free the install and the remove go through. (The tool's and the
// window's refusals are in their own tests.)
namespace {

const std::string kAlreadyRunning = cp1251::FromUtf16(u"Уже запущено!");
const std::string kRefused = cp1251::FromUtf16(
    u"Не удалось заблокировать файл data\\GAME00000.pac от других копий русификатора: файловая система "
    u"папки игры отказала. Ничего не изменено.\r\nПеренесите игру на локальный диск и повторите.");

// The lock as another program or the file system leaves it.
class LockNotHad : public ForwardingPlatform {
 public:
  LockNotHad(Platform& inner, FolderLock::State state) : ForwardingPlatform(inner), state_(state) {}
  FolderLock LockGameFolder(const std::string&) override { return state_; }

 private:
  FolderLock::State state_;
};

TEST(FolderLockNotHad, EndsEveryRunWithTheGameAsItWasAndSaysWhy) {
  const struct {
    FolderLock::State state;
    std::string said;
    ExitCode exit;
  } cases[] = {
      {FolderLock::State::HeldElsewhere, kAlreadyRunning, ExitCode::AlreadyRunning},
      {FolderLock::State::Refused, kRefused, ExitCode::Failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    TestEnv env{ShippedSets(SETS_DIR)};
    env.folder.AddGame(true);
    LockNotHad host(env.platform(), c.state);
    std::vector<std::string>& messages = env.platform().messages;
    const auto original = env.Snapshot();

    CVlmSkf_rusApp app{host, [] {}};
    EXPECT_EQ(app.InitInstance(cp1251::Utf8ToUtf16(env.folder.root())), c.exit);
    EXPECT_EQ(messages, std::vector<std::string>{c.said});
    EXPECT_EQ(env.Snapshot(), original);

    ASSERT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
    EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::Removed);
    EXPECT_EQ(env.Snapshot(), original);
  }
}

// The lock is taken once, by the program's own step around the install or
// the remove; neither takes it again.
class CountedLocks : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;
  FolderLock LockGameFolder(const std::string& path) override {
    ++taken;
    return ForwardingPlatform::LockGameFolder(path);
  }
  int taken = 0;
};

TEST(FolderLockHeld, IsTakenOnceForAnInstallAndOnceForARemove) {
  TestEnv env{ShippedSets(SETS_DIR)};
  env.folder.AddGame(true);
  CountedLocks host(env.platform());
  CVlmSkf_rusApp app{host, [] {}};
  EXPECT_EQ(app.InitInstance(cp1251::Utf8ToUtf16(env.folder.root())), ExitCode::Done);
  EXPECT_EQ(host.taken, 1);
  host.taken = 0;
  EXPECT_EQ(LockedRemove(host), RemoveResult::Removed);
  EXPECT_EQ(host.taken, 1);
}

// The fault sweeps fail the lock as every other operation: the run it
// ends says so and leaves the game whole, and the remove after it gives
// every archive back.
TEST(FolderLockNotHad, TheFaultSweepsFailItToo) {
  const fixture::GeneratedGame game = SweepGames(1)[0];
  for (const Procedure procedure : {Procedure::Install, Procedure::Remove}) {
    SCOPED_TRACE(procedure == Procedure::Install ? "install" : "remove");
    int refused = 0;
    const SweepCase sweep{.name = "lock", .procedure = procedure, .fault = Fault::Fail};
    const std::vector<SweepResult> swept = Sweep(sweep, {game});
    for (const SweepRun& run : swept.at(0).runs) {
      if (run.run_messages != std::vector<std::string>{kRefused}) continue;
      ++refused;
      EXPECT_FALSE(run.raised);
      EXPECT_TRUE(run.game_whole);
      if (procedure == Procedure::Install)
        for (const auto& [path, after] : run.archives) EXPECT_FALSE(after.changed) << path;
      EXPECT_TRUE(run.remove_result);
      EXPECT_TRUE(run.all_back);
      EXPECT_FALSE(run.backups_left);
    }
    EXPECT_EQ(refused, 1);
  }
}

}  // namespace
