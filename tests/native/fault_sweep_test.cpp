#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "cp1251.h"
#include "fault_sweep.h"
#include "format_reader.h"
#include "install.h"
#include "catalogue.h"
#include "test_env.h"

// Every fault a run may meet, at every operation of an install or a remove,
// each followed by what a player does next. A failed operation, a write
// stopped short (a full disk), a failure that is no file's (an exception
// the program did not foresee, memory that ran out), a killed process, a
// power cut (the model is written down in FaultPlatform) and a failing
// disk (every write, cut and flush fails from some point on, rollback
// included); a failed allocation anywhere, a file busy for a moment, a cut
// that leaves garbage in the sectors a write did not reach. Each row says what
// runs, which fault strikes it, what the player does next and what must
// hold after; the promises every row keeps are checked for every run.
namespace {

// The mismatch message, naming whichever archive of the remove's it is.
bool SaysMismatch(const std::vector<std::string>& messages) {
  for (const catalogue::RemoveTarget& target : catalogue::kRemoveOrder)
    if (messages == std::vector<std::string>{MismatchMessage(std::string(target.path).substr(2))}) return true;
  return false;
}
const std::string kLeftForRemove = cp1251::FromUtf16(
    u"Установка прервана, и вернуть игру в исходный вид сразу не удалось.\r\n"
    u"Ничего не потеряно: нажмите «Удалить» — бэкапы вернут все архивы.");

// What the remove says after the name of an archive a file error stopped
// it putting back.
const std::string kNotPutBack =
    cp1251::FromUtf16(u" не возвращён из-за этой ошибки; его бэкап сохранён, а остальные архивы русификатор возвращает дальше.");

const std::string kOutOfMemory = cp1251::FromUtf16(
    u"Не хватает памяти, и русификатор прервал работу. Закройте другие программы и повторите.");
const std::string kUnexpected = cp1251::FromUtf16(
    u"Непредвиденная ошибка, и русификатор прервал работу. Повторите; если не поможет, "
    u"проверьте целостность файлов игры.");

using Ends = SweepCase::Ends;
using Backup = ArchiveAfter::Backup;

const std::set<Recovery> kWholeArchives = {Recovery::Original, Recovery::Patched};
const std::set<Recovery> kWholeOrFinishable = {Recovery::Original, Recovery::Patched, Recovery::Unfinished};

const SweepCase kSweeps[] = {
    // A fault the program sees while it lives: each archive is untouched
    // or translated beside a backup that leads back, and the game as a
    // whole is one or the other.
    {.name = "InstallFailedOperation", .procedure = Procedure::Install, .fault = Fault::Fail,
     .shipped_game = true, .allowed = kWholeArchives, .whole_or_told = true, .never_half = true,
     .min_runs = 40},
    {.name = "InstallShortWrite", .procedure = Procedure::Install, .fault = Fault::ShortWrite,
     .shipped_game = true, .allowed = kWholeArchives, .whole_or_told = true, .never_half = true,
     .min_runs = 40},
    // Whatever stops the install, not only a file error, puts the game back.
    {.name = "InstallThrown", .procedure = Procedure::Install, .fault = Fault::Thrown,
     .shipped_game = true, .ends = Ends::Raised, .allowed = kWholeArchives, .whole_or_told = true,
     .never_half = true, .min_runs = 40},
    {.name = "InstallOutOfMemory", .procedure = Procedure::Install, .fault = Fault::OutOfMemory,
     .shipped_game = true, .ends = Ends::Raised, .allowed = kWholeArchives, .whole_or_told = true,
     .never_half = true, .min_runs = 40},
    {.name = "InstallOutOfMemoryThenInstall", .procedure = Procedure::Install, .fault = Fault::OutOfMemory,
     .next = Next::InstallThenRemove, .ends = Ends::Raised, .whole_or_told = true, .never_half = true,
     .min_runs = 20},
    {.name = "InstallThrownThenStatus", .procedure = Procedure::Install, .fault = Fault::Thrown,
     .next = Next::StatusThenRemove, .ends = Ends::Raised, .whole_or_told = true, .never_half = true,
     .min_runs = 20},
    {.name = "InstallOverInterruptedOutOfMemory", .procedure = Procedure::InstallOverInterrupted,
     .fault = Fault::OutOfMemory, .ends = Ends::Raised, .remove_says = RemoveSays::MismatchWhereABackupIsShort,
     .min_runs = 20},
    {.name = "InstallFailedOperationThenInstall", .procedure = Procedure::Install, .fault = Fault::Fail,
     .next = Next::InstallThenRemove, .whole_or_told = true, .never_half = true, .min_runs = 20},
    {.name = "InstallFullDiskThenInstall", .procedure = Procedure::Install, .fault = Fault::ShortWrite,
     .next = Next::InstallThenRemove, .whole_or_told = true, .never_half = true, .min_runs = 20},
    // A change cut short by a failed cut or header write is finished by the
    // next Remove.
    {.name = "RemoveFailedOperation", .procedure = Procedure::Remove, .fault = Fault::Fail,
     .allowed = kWholeOrFinishable, .whole_or_told = true,
     .meets = kMeetsUnfinished},
    {.name = "RemoveShortWrite", .procedure = Procedure::Remove, .fault = Fault::ShortWrite,
     .allowed = kWholeOrFinishable, .whole_or_told = true,
     .meets = kMeetsUnfinished},
    {.name = "RemoveThrown", .procedure = Procedure::Remove, .fault = Fault::Thrown, .ends = Ends::RaisedOrLeftForRemove,
     .allowed = kWholeOrFinishable, .whole_or_told = true,
     .meets = kMeetsUnfinished},
    {.name = "RemoveOutOfMemoryThenInstall", .procedure = Procedure::Remove, .fault = Fault::OutOfMemory,
     .next = Next::InstallThenRemove, .ends = Ends::RaisedOrLeftForRemove, .whole_or_told = true},
    // A second failure anywhere in what the first one set going, the
    // rollback of the archive that failed and the putting back of the ones
    // before it: where the game could not be made whole again, the player
    // was told that Remove finishes it.
    {.name = "InstallFailedOperationTwice", .procedure = Procedure::Install, .fault = Fault::Fail,
     .games = 1, .second_fault = true, .remove_says = RemoveSays::Unchecked, .whole_or_told = true,
     .min_runs = 100, .meets = kMeetsHalfDoneAndTold},
    {.name = "InstallOutOfMemoryThenFailedOperation", .procedure = Procedure::Install,
     .fault = Fault::OutOfMemory, .games = 1, .second_fault = true, .ends = Ends::Raised,
     .remove_says = RemoveSays::Unchecked, .whole_or_told = true, .min_runs = 100,
     .meets = kMeetsHalfDoneAndTold},

    // A failing disk fails the rollback too: the backup must stay, and once
    // the disk is healthy again the next step gives everything back.
    {.name = "InstallFailingDisk", .procedure = Procedure::Install, .fault = Fault::FailingDisk,
     .ends = Ends::Raised, .whole_or_told = true, .min_runs = 20, .meets = kMeetsUnfinished},
    {.name = "InstallFailingDiskThenInstall", .procedure = Procedure::Install, .fault = Fault::FailingDisk,
     .next = Next::InstallThenRemove, .ends = Ends::Raised, .whole_or_told = true, .min_runs = 20},
    {.name = "InstallFailingDiskThenStatus", .procedure = Procedure::Install, .fault = Fault::FailingDisk,
     .next = Next::StatusThenRemove, .ends = Ends::Raised, .min_runs = 20, .meets = kMeetsUnfinished},
    {.name = "RemoveFailingDisk", .procedure = Procedure::Remove, .fault = Fault::FailingDisk,
     .ends = Ends::LeftForRemove, .whole_or_told = true, .min_runs = 20, .meets = kMeetsUnfinished},

    // A killed process: the backup is written whole before the archive is
    // touched, and the data before the header, so a kill while the backup
    // is written finds the archive untouched and one while appending is
    // undone. A backup killed before its old half was whole is discarded
    // with the one message beside its untouched archive.
    // On the disk, through the real host: a killed run's files closed as
    // the system closes them.
    {.name = "InstallKilled", .procedure = Procedure::Install, .fault = Fault::Crash, .on_disk = true,
     .ends = Ends::Crashed, .remove_says = RemoveSays::MismatchWhereABackupIsShort, .min_runs = 60,
     .meets = kMeetsShortBackup | kMeetsOldHalfBackup | kMeetsChangedNotPatched},
    // The install must not take a new backup of an archive the killed run
    // had changed.
    {.name = "InstallKilledThenInstall", .procedure = Procedure::Install, .fault = Fault::Crash,
     .next = Next::InstallThenRemove, .ends = Ends::Crashed, .min_runs = 60},
    {.name = "InstallKilledThenStatus", .procedure = Procedure::Install, .fault = Fault::Crash,
     .next = Next::StatusThenRemove, .ends = Ends::Crashed,
     .remove_says = RemoveSays::MismatchWhereABackupIsShort, .min_runs = 60},
    // A restore writes the old header, cuts, closes, and only then deletes
    // the backup; a kill anywhere in between leaves a change the backup
    // finishes.
    {.name = "RemoveKilled", .procedure = Procedure::Remove, .fault = Fault::Crash, .ends = Ends::Crashed,
     .allowed = kWholeOrFinishable, .min_runs = 60, .meets = kMeetsUnfinished},
    {.name = "RemoveKilledThenInstall", .procedure = Procedure::Remove, .fault = Fault::Crash,
     .next = Next::InstallThenRemove, .ends = Ends::Crashed, .min_runs = 60},
    // An install over what a killed install left, itself cut short
    // anywhere, even in its first look at a backup.
    {.name = "InstallOverInterruptedFailedOperation", .procedure = Procedure::InstallOverInterrupted,
     .fault = Fault::Fail, .remove_says = RemoveSays::MismatchWhereABackupIsShort, .min_runs = 20},
    {.name = "InstallOverInterruptedShortWrite", .procedure = Procedure::InstallOverInterrupted,
     .fault = Fault::ShortWrite, .remove_says = RemoveSays::MismatchWhereABackupIsShort, .min_runs = 20},
    {.name = "InstallOverInterruptedKilled", .procedure = Procedure::InstallOverInterrupted,
     .fault = Fault::Crash, .ends = Ends::Crashed, .remove_says = RemoveSays::MismatchWhereABackupIsShort,
     .min_runs = 20},

    // A power cut loses what was not flushed. The remove after it fails,
    // with the one mismatch message, only where the cut tore the old half
    // of a backup: the archive beside it was never touched, and the backup
    // cannot show that. An install after it first puts back what the cut
    // left, so that its backups lead to the original.
    {.name = "InstallPowerCut", .procedure = Procedure::Install, .fault = Fault::PowerCut,
     .seeds = {1000, 2000, 3000}, .ends = Ends::Crashed,
     .remove_says = RemoveSays::MismatchOnlyBesideATornBackup, .min_runs = 100, .meets = kMeetsUnfinished},
    {.name = "RemovePowerCut", .procedure = Procedure::Remove, .fault = Fault::PowerCut,
     .seeds = {1000, 2000, 3000}, .ends = Ends::Crashed,
     .remove_says = RemoveSays::MismatchOnlyBesideATornBackup, .min_runs = 100, .meets = kMeetsUnfinished},
    {.name = "InstallPowerCutThenInstall", .procedure = Procedure::Install, .fault = Fault::PowerCut,
     .next = Next::InstallThenRemove, .seeds = {4000, 5000}, .ends = Ends::Crashed, .min_runs = 60},
    {.name = "RemovePowerCutThenInstall", .procedure = Procedure::Remove, .fault = Fault::PowerCut,
     .next = Next::InstallThenRemove, .seeds = {4000, 5000}, .ends = Ends::Crashed, .min_runs = 60},
    {.name = "RemovePowerCutThenStatus", .procedure = Procedure::Remove, .fault = Fault::PowerCut,
     .next = Next::StatusThenRemove, .seeds = {6000}, .ends = Ends::Crashed,
     .remove_says = RemoveSays::MismatchOnlyBesideATornBackup, .min_runs = 30},
    // A cut that tears a write sector by sector, each sector new or old,
    // or garbage where the write grew the file: a backup torn so is
    // refused by its trailer, an archive torn so is led back by the backup
    // flushed before it. An install after it finds a file at its full
    // length that may hold garbage: it undoes the change, never finishes it.
    {.name = "InstallPowerCutGarbage", .procedure = Procedure::Install, .fault = Fault::PowerCutGarbage,
     .seeds = {1000, 2000, 3000}, .ends = Ends::Crashed,
     .remove_says = RemoveSays::MismatchOnlyBesideATornBackup, .min_runs = 100, .meets = kMeetsUnfinished},
    {.name = "InstallPowerCutGarbageThenInstall", .procedure = Procedure::Install, .fault = Fault::PowerCutGarbage,
     .next = Next::InstallThenRemove, .seeds = {4000, 5000}, .ends = Ends::Crashed, .min_runs = 60},
    {.name = "InstallPowerCutGarbageThenStatus", .procedure = Procedure::Install, .fault = Fault::PowerCutGarbage,
     .next = Next::StatusThenRemove, .seeds = {7000}, .ends = Ends::Crashed,
     .remove_says = RemoveSays::MismatchOnlyBesideATornBackup, .min_runs = 30},
    {.name = "RemovePowerCutGarbage", .procedure = Procedure::Remove, .fault = Fault::PowerCutGarbage,
     .seeds = {1000, 2000, 3000}, .ends = Ends::Crashed,
     .remove_says = RemoveSays::MismatchOnlyBesideATornBackup, .min_runs = 100, .meets = kMeetsUnfinished},
    {.name = "RemovePowerCutGarbageThenInstall", .procedure = Procedure::Remove, .fault = Fault::PowerCutGarbage,
     .next = Next::InstallThenRemove, .seeds = {4000, 5000}, .ends = Ends::Crashed, .min_runs = 60},

    // Memory that runs out at any allocation, not only where a host
    // operation would allocate: between operations, in a look, in a
    // message. What stopped the run reaches the top, and the game is whole.
    {.name = "InstallFailedAllocationThenInstall", .procedure = Procedure::Install,
     .fault = Fault::FailedAllocation, .next = Next::InstallThenRemove, .ends = Ends::Raised,
     .allowed = kWholeArchives, .whole_or_told = true, .never_half = true, .min_runs = 40},
    {.name = "InstallFailedAllocationThenStatus", .procedure = Procedure::Install,
     .fault = Fault::FailedAllocation, .next = Next::StatusThenRemove, .games = 1, .ends = Ends::Raised,
     .allowed = kWholeArchives, .whole_or_told = true, .never_half = true, .min_runs = 20},
    {.name = "RemoveFailedAllocation", .procedure = Procedure::Remove, .fault = Fault::FailedAllocation,
     .ends = Ends::RaisedOrLeftForRemove, .allowed = kWholeOrFinishable, .whole_or_told = true,
     .min_runs = 40},
    {.name = "RemoveFailedAllocationThenInstall", .procedure = Procedure::Remove,
     .fault = Fault::FailedAllocation, .next = Next::InstallThenRemove, .games = 1,
     .ends = Ends::RaisedOrLeftForRemove, .whole_or_told = true, .min_runs = 20},

    // A file another program holds for a moment, at every operation on a
    // file: nothing is lost, and the same step once it has let go goes
    // through.
    {.name = "InstallBusyThenInstall", .procedure = Procedure::Install, .fault = Fault::Busy,
     .next = Next::InstallThenRemove, .shipped_game = true, .allowed = kWholeArchives, .whole_or_told = true,
     .never_half = true, .min_runs = 40},
    {.name = "RemoveBusyThenRemove", .procedure = Procedure::Remove, .fault = Fault::Busy,
     .allowed = kWholeOrFinishable, .whole_or_told = true, .min_runs = 40},
    {.name = "RemoveBusyThenInstall", .procedure = Procedure::Remove, .fault = Fault::Busy,
     .next = Next::InstallThenRemove, .whole_or_told = true, .min_runs = 20},
};

bool AnyUncompressed(const fixture::Bytes& archive) {
  for (uint32_t i = 0; i < EntryCount(archive); ++i)
    if (RecordField(archive, i, fixture::kRecordCompressed) == 0) return true;
  return false;
}

// What the status must say of an archive that the oracle found so.
ArchiveStatus ExpectedStatus(const ArchiveAfter& after, const fixture::Bytes& original) {
  switch (after.state) {
    case Recovery::Original: return AnyUncompressed(original) ? ArchiveStatus::Modified : ArchiveStatus::Original;
    case Recovery::Patched: return ArchiveStatus::Translated;
    // Unchanged beside a whole backup: one whose install never reached the
    // archive, or whose deletion was cut off.
    case Recovery::Unfinished: return after.changed ? ArchiveStatus::Interrupted : ArchiveStatus::Original;
    case Recovery::StaleBackup: return after.backup_leads_back ? ArchiveStatus::Original : ArchiveStatus::BadBackup;
    case Recovery::Broken: break;
  }
  return ArchiveStatus::Absent;
}

// What the runs of a row met, summed.
struct Tally {
  int runs = 0, unfinished = 0, short_backups = 0, old_halves = 0, changed_not_patched = 0, torn = 0, half = 0;
  unsigned Met() const {
    return (unfinished ? kMeetsUnfinished : 0) | (short_backups ? kMeetsShortBackup : 0) |
           (old_halves ? kMeetsOldHalfBackup : 0) | (changed_not_patched ? kMeetsChangedNotPatched : 0) |
           (half ? kMeetsHalfDoneAndTold : 0);
  }
};

void CheckRun(const SweepCase& sweep, const fixture::GeneratedGame& game, const SweepRun& run, Tally& tally) {
  SCOPED_TRACE(run.where);
  ++tally.runs;
  if (sweep.ends == Ends::Crashed) EXPECT_TRUE(run.crashed);
  if (sweep.ends == Ends::Raised) EXPECT_TRUE(run.raised);
  if (sweep.ends == Ends::LeftForRemove || (sweep.ends == Ends::RaisedOrLeftForRemove && !run.raised)) {
    EXPECT_EQ(run.result, int(RemoveResult::Unfinished));
    // Each archive left is named after what stopped it: a file error
    // (shown apart) or the failure that is no file's.
    int named = 0;
    for (const std::string& said : run.run_messages) {
      named += said.ends_with(kNotPutBack);
      if (!said.ends_with(kNotPutBack)) EXPECT_TRUE(said == kOutOfMemory || said == kUnexpected) << said;
    }
    EXPECT_GT(named, 0);
  }
  // The data is written before the header that points at it.
  EXPECT_TRUE(run.tables_fit);

  bool short_backup = false, torn = false;
  for (const auto& [path, after] : run.archives) {
    EXPECT_TRUE(sweep.allowed.count(after.state)) << path << " is " << ToString(after.state);
    tally.unfinished += after.state == Recovery::Unfinished;
    tally.short_backups += after.backup == Backup::Short;
    tally.old_halves += after.backup == Backup::OldHalf;
    tally.changed_not_patched += after.changed && after.state != Recovery::Patched;
    short_backup = short_backup || after.backup == Backup::Short;
    torn = torn || (after.state == Recovery::StaleBackup && !after.backup_leads_back);
    // The backup is whole on the disk before its archive is touched.
    if (after.backup == Backup::Short || after.backup == Backup::OldHalf) EXPECT_FALSE(after.changed) << path;
    if (after.changed) EXPECT_EQ(after.backup, Backup::Complete) << path;
  }
  tally.torn += torn;

  // An install that reports success has translated the game (or taken it
  // for one without DLC 6, when the look for that archive failed).
  if (sweep.procedure != Procedure::Remove && !run.raised && !run.crashed &&
      run.result == int(InstallResult::Installed))
    EXPECT_TRUE(run.done_but_dlc6) << "an install that reported success left an archive untranslated";

  // The game is whole after the run, or the player was told that Remove
  // finishes it (the remove at the end checks that it does).
  if (sweep.whole_or_told) {
    // The install says it once for the whole game, the remove names each
    // archive it left.
    const bool told =
        sweep.procedure == Procedure::Remove
            ? std::any_of(run.run_messages.begin(), run.run_messages.end(),
                          [](const std::string& said) { return said.ends_with(kNotPutBack); })
            : std::count(run.run_messages.begin(), run.run_messages.end(), kLeftForRemove) == 1;
    // A cut refused as in use once every old header was back: the remove
    // says that every archive reads as its original, and it must.
    const bool left_in_use = sweep.procedure == Procedure::Remove && !run.raised && !run.crashed &&
                             run.result == int(RemoveResult::LeftInUse);
    if (left_in_use)
      for (const auto& [path, after] : run.archives) EXPECT_TRUE(after.reads_original) << path;
    // Reported as a success: the install took the game for one without DLC 6.
    const bool without_dlc = run.dlc_left_out && run.run_messages.empty();
    const bool half = !run.game_whole && !without_dlc;
    tally.half += half;
    // A remove whose look for one row failed passes that row over, as an
    // archive that is not there, and says nothing: only that archive stays
    // as the install left it, and the next remove takes it.
    const bool passed_over =
        sweep.procedure == Procedure::Remove && run.existence_test_failed && run.run_messages.empty() &&
        std::count_if(run.archives.begin(), run.archives.end(),
                      [](const auto& archive) { return archive.second.changed; }) == 1;
    EXPECT_TRUE(run.game_whole || told || left_in_use || without_dlc || passed_over);
    if (sweep.never_half) EXPECT_FALSE(half) << "the game was left half done";
  }

  switch (sweep.next) {
    case Next::Remove: break;
    case Next::InstallThenRemove:
      EXPECT_NE(run.install_result, int(InstallResult::Failed));
      EXPECT_TRUE(run.installed_whole);
      break;
    case Next::StatusThenRemove: {
      const auto originals = game.Originals();
      for (const auto& [path, after] : run.archives) {
        const auto said = run.status.find(path);
        ASSERT_NE(said, run.status.end()) << path;
        EXPECT_EQ(int(said->second), int(ExpectedStatus(after, originals.at(path))))
            << path << " is " << ToString(after.state);
      }
      break;
    }
  }

  // The remove at the end gives every archive back byte for byte and
  // leaves no backup.
  EXPECT_TRUE(run.remove_result);
  EXPECT_TRUE(run.all_back);
  EXPECT_FALSE(run.backups_left);
  switch (sweep.remove_says) {
    case RemoveSays::Nothing: EXPECT_TRUE(run.remove_messages.empty()); break;
    case RemoveSays::MismatchOnlyBesideATornBackup:
      if (!run.remove_messages.empty()) {
        EXPECT_TRUE(SaysMismatch(run.remove_messages)) << run.remove_messages.front();
        EXPECT_TRUE(torn) << "a remove complained, yet no backup was torn";
      }
      break;
    case RemoveSays::MismatchWhereABackupIsShort:
      if (short_backup) EXPECT_TRUE(SaysMismatch(run.remove_messages));
      else EXPECT_TRUE(run.remove_messages.empty());
      break;
    case RemoveSays::Unchecked: break;
  }
}

class FaultSweep : public ::testing::TestWithParam<SweepCase> {};

}  // namespace

// A row shows as its name where a test fails.
void PrintTo(const SweepCase& sweep, std::ostream* out) { *out << sweep.name; }

namespace {

TEST_P(FaultSweep, EveryRunLeavesAWayBackAndTheNextStepTakesIt) {
  const SweepCase& sweep = GetParam();
  std::vector<fixture::GeneratedGame> games = SweepGames(sweep.games);
  if (sweep.shipped_game) games.push_back(ShippedGame(ShippedSets(SETS_DIR)));
  Tally tally;
  for (const SweepResult& result : Sweep(sweep, games)) {
    SCOPED_TRACE(result.where);
    // Without a fault the procedure does its job.
    EXPECT_TRUE(result.clean_done);
    if (!sweep.second_fault) EXPECT_GE(int(result.runs.size()), result.archives);
    const fixture::GeneratedGame& game = games[result.game];
    int dlc_left_out = 0;
    for (const SweepRun& run : result.runs) {
      CheckRun(sweep, game, run, tally);
      dlc_left_out += run.dlc_left_out && run.run_messages.empty();
    }
    // Only the one look for the DLC archive.
    if (sweep.whole_or_told) EXPECT_LE(dlc_left_out, 1);
  }
  EXPECT_GT(tally.runs, sweep.min_runs);
  EXPECT_EQ(tally.Met() & sweep.meets, sweep.meets) << "the sweep never reached what it is about";
  RecordProperty("faults_injected", tally.runs);
  std::printf("%s: %d faults, %d archives left unfinished, %d torn backups, %d games left half done\n",
              sweep.name, tally.runs, tally.unfinished, tally.torn, tally.half);
}

INSTANTIATE_TEST_SUITE_P(Table, FaultSweep, ::testing::ValuesIn(kSweeps),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
