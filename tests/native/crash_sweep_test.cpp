#include <gtest/gtest.h>

#include <cstdio>

#include "fault_sweep.h"

// The process is killed before the k-th host operation, for every k; files
// are closed as the system closes them and nothing else runs. Remove is
// then run without faults. Each test looks at the same runs from one side;
// the names say which part of the write order makes them pass.
namespace {

using Backup = ArchiveAfter::Backup;

const std::vector<SweepRun>& Kills(Procedure procedure) {
  static std::map<Procedure, std::vector<SweepRun>> cache;
  auto it = cache.find(procedure);
  if (it != cache.end()) return it->second;
  std::vector<SweepRun>& runs = cache[procedure];
  for (const fixture::GeneratedGame& game : SweepGames(2)) {
    SweepResult result = RunSweep(game, procedure, Fault::Crash);
    runs.insert(runs.end(), result.runs.begin(), result.runs.end());
  }
  std::printf("crash sweep over %s: %zu kills\n",
              procedure == Procedure::Install ? "install" : "remove", runs.size());
  return runs;
}

std::string Where(const SweepRun& run, const std::string& path = "") {
  return "killed before operation " + std::to_string(run.k) + (path.empty() ? "" : ": " + path);
}

TEST(InstallCrash, AfterAnyKillRemoveGivesEveryArchiveBack) {
  const std::vector<SweepRun>& runs = Kills(Procedure::Install);
  EXPECT_GT(runs.size(), 60u);
  for (const SweepRun& run : runs) {
    SCOPED_TRACE(Where(run));
    EXPECT_TRUE(run.crashed);
    bool short_backup = false;
    for (const auto& [path, after] : run.archives) {
      EXPECT_NE(after.state, Recovery::Broken) << path;
      short_backup = short_backup || after.backup == Backup::Short;
    }
    EXPECT_TRUE(run.all_back);
    EXPECT_FALSE(run.backups_left);
    // A backup cut short before its old header is whole is discarded with
    // the one message; one with its old half whole proves the archive
    // untouched and goes silently. Either way the remove has done its job:
    // no archive holds the translation.
    EXPECT_TRUE(run.remove_result);
    EXPECT_EQ(run.remove_messages.size(), short_backup ? 1u : 0u);
  }
  RecordProperty("faults_injected", int(runs.size()));
}

TEST(InstallCrash, NoTableEverPointsPastTheEndBecauseTheDataIsWrittenBeforeTheHeader) {
  for (const SweepRun& run : Kills(Procedure::Install)) EXPECT_TRUE(run.tables_fit) << Where(run);
}

TEST(InstallCrash, AKillWhileTheBackupIsWrittenFindsTheArchiveUntouchedBecauseTheBackupComesFirst) {
  int short_met = 0, old_half_met = 0;
  for (const SweepRun& run : Kills(Procedure::Install))
    for (const auto& [path, after] : run.archives)
      if (after.backup == Backup::Short || after.backup == Backup::OldHalf) {
        (after.backup == Backup::Short ? short_met : old_half_met)++;
        EXPECT_FALSE(after.changed) << Where(run, path);
      }
  EXPECT_GT(short_met, 0);
  EXPECT_GT(old_half_met, 0);
}

TEST(InstallCrash, AKillWhileAppendingIsUndoneBecauseTheBackupIsCompleteBeforeTheArchiveIsTouched) {
  int met = 0;
  for (const SweepRun& run : Kills(Procedure::Install))
    for (const auto& [path, after] : run.archives)
      if (after.changed) {
        met += after.state != Recovery::Patched;
        EXPECT_EQ(after.backup, Backup::Complete) << Where(run, path);
        EXPECT_TRUE(run.all_back) << Where(run, path);
      }
  EXPECT_GT(met, 0);
}

TEST(RemoveCrash, AfterAnyKillTheNextRemoveGivesEveryArchiveBack) {
  const std::vector<SweepRun>& runs = Kills(Procedure::Remove);
  EXPECT_GT(runs.size(), 60u);
  for (const SweepRun& run : runs) {
    SCOPED_TRACE(Where(run));
    EXPECT_TRUE(run.crashed);
    EXPECT_TRUE(run.tables_fit);
    for (const auto& [path, after] : run.archives)
      EXPECT_TRUE(after.state == Recovery::Original || after.state == Recovery::Patched ||
                  after.state == Recovery::Unfinished)
          << path << " is " << ToString(after.state);
    EXPECT_TRUE(run.remove_result);
    EXPECT_TRUE(run.remove_messages.empty());
    EXPECT_TRUE(run.all_back);
    EXPECT_FALSE(run.backups_left);
  }
  RecordProperty("faults_injected", int(runs.size()));
}

// A restore writes the old header, cuts, closes, and only then deletes the
// backup; a kill anywhere in between leaves a change the backup finishes.
TEST(RemoveCrash, AKillBetweenHeaderAndCutIsFinishedBecauseTheBackupIsDeletedLast) {
  int met = 0;
  for (const SweepRun& run : Kills(Procedure::Remove))
    for (const auto& [path, after] : run.archives)
      if (after.state == Recovery::Unfinished) {
        ++met;
        EXPECT_TRUE(run.all_back) << Where(run, path);
      }
  EXPECT_GT(met, 0);
}

}  // namespace
