#include <gtest/gtest.h>

#include <cstdio>

#include "cp1251.h"
#include "fault_sweep.h"
#include "install.h"

// The faults a single run cannot see coming, each followed by what a player
// does next. Power cuts lose what was not flushed (the model is written down
// in FaultPlatform); a failing disk fails every write, cut and flush from
// some point on, rollback included.
namespace {

const std::string kMismatch = cp1251::FromUtf16(u"Файл бэкапа не соответствует файлу игры!");

std::string Where(const fixture::GeneratedGame& game, const SweepRun& run, uint32_t seed = 0) {
  return "game " + std::to_string(game.seed) + ", seed " + std::to_string(seed) + ", fault before operation " +
         std::to_string(run.k);
}

struct Case {
  Procedure procedure;
  const char* name;
};

class PowerCut : public ::testing::TestWithParam<Case> {};

// After a cut anywhere, a remove gives every archive back byte for byte and
// leaves no backup. It fails, with the one mismatch message, only where the
// cut tore the old length or header of a backup: the archive beside it was
// never touched, and the backup cannot show that.
TEST_P(PowerCut, RemoveAfterAnyCutGivesEveryArchiveBack) {
  int cuts = 0, torn_backups = 0, unfinished = 0;
  for (const fixture::GeneratedGame& game : SweepGames(2)) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      for (const SweepRun& run : RunSweep(game, GetParam().procedure, Fault::PowerCut, seed * 1000).runs) {
        SCOPED_TRACE(Where(game, run, seed));
        ++cuts;
        EXPECT_TRUE(run.crashed);
        EXPECT_TRUE(run.tables_fit);
        bool torn = false;
        for (const auto& [path, after] : run.archives) {
          EXPECT_NE(after.state, Recovery::Broken) << path;
          unfinished += after.state == Recovery::Unfinished;
          if (after.state == Recovery::StaleBackup) {
            EXPECT_FALSE(after.changed) << path;
            torn = torn || !after.backup_knows_original;
          }
        }
        torn_backups += torn;
        EXPECT_TRUE(run.all_back);
        EXPECT_FALSE(run.backups_left);
        // A torn backup is discarded with the one message beside its
        // untouched archive; the remove has done its job all the same.
        EXPECT_TRUE(run.remove_result);
        if (!run.remove_messages.empty()) {
          EXPECT_EQ(run.remove_messages, std::vector<std::string>{kMismatch});
          EXPECT_TRUE(torn) << "a remove complained, yet no backup was torn";
        }
      }
    }
  }
  EXPECT_GT(cuts, 100);
  EXPECT_GT(unfinished, 0);
  std::printf("power cuts in %s: %d, %d of them tore a backup, %d archives left unfinished\n",
              GetParam().name, cuts, torn_backups, unfinished);
  RecordProperty("faults_injected", cuts);
}

// Installing again after a cut first puts back what the cut left, so the
// second install's backups lead to the original, and the remove after it
// succeeds without a word.
TEST_P(PowerCut, InstallAgainAfterAnyCutThenRemoveGivesEveryArchiveBack) {
  int cuts = 0;
  for (const fixture::GeneratedGame& game : SweepGames(2)) {
    for (uint32_t seed : {4u, 5u}) {
      for (const SweepRun& run :
           RunSweep(game, GetParam().procedure, Fault::PowerCut, seed * 1000, Next::InstallThenRemove).runs) {
        SCOPED_TRACE(Where(game, run, seed));
        ++cuts;
        EXPECT_NE(run.install_result, int(InstallResult::Failed));
        EXPECT_TRUE(run.installed_whole);
        EXPECT_TRUE(run.remove_result);
        EXPECT_TRUE(run.remove_messages.empty());
        EXPECT_TRUE(run.all_back);
        EXPECT_FALSE(run.backups_left);
      }
    }
  }
  EXPECT_GT(cuts, 60);
}

INSTANTIATE_TEST_SUITE_P(Sweeps, PowerCut,
                         ::testing::Values(Case{Procedure::Install, "Install"}, Case{Procedure::Remove, "Remove"}),
                         [](const auto& info) { return std::string(info.param.name); });

class KillThenInstall : public ::testing::TestWithParam<Case> {};

// A process killed anywhere, then an install and a remove: the install must
// not take a new backup of an archive the killed run had changed.
TEST_P(KillThenInstall, EveryArchiveComesBack) {
  int kills = 0;
  for (const fixture::GeneratedGame& game : SweepGames(2)) {
    for (const SweepRun& run : RunSweep(game, GetParam().procedure, Fault::Crash, 0, Next::InstallThenRemove).runs) {
      SCOPED_TRACE(Where(game, run));
      ++kills;
      EXPECT_NE(run.install_result, int(InstallResult::Failed));
      EXPECT_TRUE(run.installed_whole);
      EXPECT_TRUE(run.remove_result);
      EXPECT_TRUE(run.remove_messages.empty());
      EXPECT_TRUE(run.all_back);
      EXPECT_FALSE(run.backups_left);
    }
  }
  EXPECT_GT(kills, 60);
}

INSTANTIATE_TEST_SUITE_P(Sweeps, KillThenInstall,
                         ::testing::Values(Case{Procedure::Install, "Install"}, Case{Procedure::Remove, "Remove"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An install over what a killed install left, itself cut short by a failed
// operation anywhere, even in its first look at a backup: the way back
// must survive it, and a remove takes it.
TEST(InstallOverInterrupted, AFaultAnywhereStillLeavesTheWayBack) {
  int faults = 0;
  for (const fixture::GeneratedGame& game : SweepGames(2)) {
    for (Fault fault : {Fault::Fail, Fault::ShortWrite, Fault::Crash}) {
      for (const SweepRun& run : RunSweep(game, Procedure::InstallOverInterrupted, fault).runs) {
        SCOPED_TRACE(Where(game, run) + " (fault " + std::to_string(int(fault)) + ")");
        ++faults;
        bool short_backup = false;
        for (const auto& [path, after] : run.archives) {
          EXPECT_NE(after.state, Recovery::Broken) << path;
          short_backup = short_backup || after.backup == ArchiveAfter::Backup::Short;
        }
        // Only a backup killed before its old half was whole is discarded,
        // with the one message, beside its untouched archive; the remove
        // has done its job all the same.
        EXPECT_TRUE(run.remove_result);
        EXPECT_EQ(run.remove_messages.size(), short_backup ? 1u : 0u);
        EXPECT_TRUE(run.all_back);
        EXPECT_FALSE(run.backups_left);
      }
    }
  }
  EXPECT_GT(faults, 60);
}

class FailingDisk : public ::testing::TestWithParam<Case> {};

// From operation k on the disk fails every write, cut and flush, so the
// install's rollback fails too and the backup must stay. Once the disk is
// healthy again, a remove gives everything back.
TEST_P(FailingDisk, TheBackupSurvivesAFailedRollbackAndRemoveGivesEverythingBack) {
  int runs = 0, kept_after_failed_rollback = 0;
  for (const fixture::GeneratedGame& game : SweepGames(2)) {
    for (const SweepRun& run : RunSweep(game, GetParam().procedure, Fault::FailingDisk).runs) {
      SCOPED_TRACE(Where(game, run));
      ++runs;
      EXPECT_TRUE(run.raised);
      EXPECT_TRUE(run.tables_fit);
      for (const auto& [path, after] : run.archives) {
        EXPECT_NE(after.state, Recovery::Broken) << path;
        kept_after_failed_rollback += after.state == Recovery::Unfinished;
      }
      EXPECT_TRUE(run.remove_result);
      EXPECT_TRUE(run.remove_messages.empty());
      EXPECT_TRUE(run.all_back);
      EXPECT_FALSE(run.backups_left);
    }
  }
  EXPECT_GT(runs, 20);
  EXPECT_GT(kept_after_failed_rollback, 0);
}

INSTANTIATE_TEST_SUITE_P(Sweeps, FailingDisk,
                         ::testing::Values(Case{Procedure::Install, "Install"}, Case{Procedure::Remove, "Remove"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
