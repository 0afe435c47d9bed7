#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "fault_sweep.h"

namespace {

struct Sweep {
  Procedure procedure;
  Fault fault;
  const char* name;
};

class FaultSweep : public ::testing::TestWithParam<Sweep> {};

// Whatever single host operation fails, and wherever a write stops short,
// during the install or the uninstall: no table points past its file, each
// archive is its original or patched (or, after a fault in a restore, a
// change cut short) beside a backup that leads back, and a following Remove
// gives every archive back byte for byte and leaves no backup.
TEST_P(FaultSweep, EveryArchiveStaysWholeAndRemoveGivesItBack) {
  const Sweep sweep = GetParam();
  std::set<Recovery> allowed = {Recovery::Original, Recovery::Patched};
  if (sweep.procedure == Procedure::Remove) allowed.insert(Recovery::Unfinished);

  int faults = 0, unfinished = 0;
  for (const fixture::GeneratedGame& game : SweepGames(2)) {
    const SweepResult result = RunSweep(game, sweep.procedure, sweep.fault);
    EXPECT_GE(result.runs.size(), game.archives.size());
    for (const SweepRun& run : result.runs) {
      SCOPED_TRACE("game " + std::to_string(game.seed) + ", fault at " + std::to_string(run.k));
      ++faults;
      EXPECT_TRUE(run.tables_fit);
      for (const auto& [path, after] : run.archives) {
        EXPECT_TRUE(allowed.count(after.state)) << path << " is " << ToString(after.state);
        unfinished += after.state == Recovery::Unfinished;
      }
      EXPECT_TRUE(run.remove_result);
      EXPECT_TRUE(run.remove_messages.empty());
      EXPECT_TRUE(run.all_back);
      EXPECT_FALSE(run.backups_left);
    }
  }
  // A failed cut and a header write stopped short leave a change that only
  // the next Remove finishes; the sweep must have met them.
  if (sweep.procedure == Procedure::Remove) EXPECT_GT(unfinished, 0);
  RecordProperty("faults_injected", faults);
  std::printf("%s: %d faults injected\n", sweep.name, faults);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultSweep,
    ::testing::Values(Sweep{Procedure::Install, Fault::Fail, "InstallFailedOperation"},
                      Sweep{Procedure::Install, Fault::ShortWrite, "InstallShortWrite"},
                      Sweep{Procedure::Remove, Fault::Fail, "RemoveFailedOperation"},
                      Sweep{Procedure::Remove, Fault::ShortWrite, "RemoveShortWrite"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
