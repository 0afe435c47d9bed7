#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "cp1251.h"
#include "fault_sweep.h"

// An install that a fault stops while the program lives changes the game
// as a whole or not at all: every archive original, or every one
// translated beside its backup, never some of each. Only where putting the
// earlier archives back failed too (a disk that fails every write) may it
// stay half done, and then the player was told that Remove finishes it;
// which the Remove that follows does, as does an install again.
namespace {

const std::string kLeftForRemove = cp1251::FromUtf16(
    u"Установка прервана, и вернуть игру в исходный вид сразу не удалось.\r\n"
    u"Ничего не потеряно: нажмите «Удалить» — бэкапы вернут все архивы.");

struct Case {
  Fault fault;
  Next next;
  const char* name;
};

class WholeGame : public ::testing::TestWithParam<Case> {};

TEST_P(WholeGame, AFailedInstallLeavesTheGameWholeOrSaysRemoveFinishesIt) {
  int runs = 0, half = 0, dlc_left_out = 0;
  for (const fixture::GeneratedGame& game : SweepGames(2)) {
    for (const SweepRun& run : RunSweep(game, Procedure::Install, GetParam().fault, 0, GetParam().next).runs) {
      SCOPED_TRACE("game " + std::to_string(game.seed) + ", fault at operation " + std::to_string(run.k));
      ++runs;
      const bool told = std::count(run.run_messages.begin(), run.run_messages.end(), kLeftForRemove) == 1;
      // Reported as a success: the install took the game for one without DLC 6.
      const bool without_dlc = run.dlc_left_out && run.run_messages.empty();
      EXPECT_TRUE(run.game_whole || told || without_dlc);
      half += !run.game_whole && !without_dlc;
      dlc_left_out += without_dlc;
      for (const auto& [path, after] : run.archives) EXPECT_NE(after.state, Recovery::Broken) << path;
      if (GetParam().next == Next::InstallThenRemove) EXPECT_TRUE(run.installed_whole);
      EXPECT_TRUE(run.remove_result);
      EXPECT_TRUE(run.all_back);
      EXPECT_FALSE(run.backups_left);
    }
  }
  EXPECT_GT(runs, 20);
  std::printf("%s: %d faults, %d left half done and told so\n", GetParam().name, runs, half);
  if (GetParam().fault != Fault::FailingDisk) EXPECT_EQ(half, 0);
  // Only the one look for the DLC archive, once per game.
  EXPECT_LE(dlc_left_out, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WholeGame,
    ::testing::Values(Case{Fault::Fail, Next::Remove, "FailedOperationThenRemove"},
                      Case{Fault::Fail, Next::InstallThenRemove, "FailedOperationThenInstall"},
                      Case{Fault::ShortWrite, Next::InstallThenRemove, "FullDiskThenInstall"},
                      Case{Fault::FailingDisk, Next::Remove, "FailingDiskThenRemove"},
                      Case{Fault::FailingDisk, Next::InstallThenRemove, "FailingDiskThenInstall"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A second failure strikes anywhere in what the first one set going, the
// rollback of the archive that failed and the putting back of the ones
// before it: the way back survives it, and where the game could not be
// made whole again the player was told that Remove finishes it.
TEST(WholeGameTwice, ASecondFaultInsideTheRollbackStillLeavesTheWayBack) {
  int runs = 0, half = 0;
  const fixture::GeneratedGame game = SweepGames(1)[0];
  for (int again = 1;; ++again) {
    const std::vector<SweepRun> swept = RunSweep(game, Procedure::Install, Fault::Fail, 0, Next::Remove, again).runs;
    if (swept.empty()) break;
    for (const SweepRun& run : swept) {
      SCOPED_TRACE("fault at operation " + std::to_string(run.k) + ", again " + std::to_string(again) + " after");
      ++runs;
      const bool told = std::count(run.run_messages.begin(), run.run_messages.end(), kLeftForRemove) == 1;
      EXPECT_TRUE(run.game_whole || told || (run.dlc_left_out && run.run_messages.empty()));
      half += !run.game_whole && told;
      for (const auto& [path, after] : run.archives) EXPECT_NE(after.state, Recovery::Broken) << path;
      EXPECT_TRUE(run.tables_fit);
      EXPECT_TRUE(run.remove_result);
      EXPECT_TRUE(run.all_back);
      EXPECT_FALSE(run.backups_left);
    }
  }
  EXPECT_GT(runs, 100);
  EXPECT_GT(half, 0);
  std::printf("two faults: %d runs, %d left half done and told so\n", runs, half);
}

}  // namespace
