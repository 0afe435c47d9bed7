#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fault_platform.h"
#include "game_status.h"
#include "generated_game.h"
#include "recovery_check.h"

// Runs a procedure over a game once for every k, with one fault at the
// k-th host operation (or the k-th write), and records what each run left
// on the disk and what the player's next steps without faults made of it.
// A sweep ends with the first k that the run does not reach. The table of
// sweeps, with what must hold after each, is tests/native/fault_sweep_test.cpp.
enum class Procedure {
  Install,  // InstallTranslation on the untouched game
  Remove,   // RemoveTranslation after a complete install, which also
            // patches the archives the install never touches
  InstallOverInterrupted,  // InstallTranslation where a killed install left
                           // every archive half appended
};

// One archive after a run.
struct ArchiveAfter {
  Recovery state = Recovery::Broken;
  bool changed = false;  // differs from its original
  // Begins with every byte of its original: its table is the original's,
  // and nothing points at what follows.
  bool reads_original = false;
  // OldHalf: the old length and header are whole, the rest is not.
  enum class Backup { None, Short, OldHalf, Complete } backup = Backup::None;
  // The core judges that the backup leads the archive back.
  bool backup_leads_back = false;
};

// What the player does after the run that was cut short; every way ends
// with Remove.
enum class Next {
  Remove,             // presses Remove
  InstallThenRemove,  // installs again, then removes
  StatusThenRemove,   // asks for the status, then removes
};

struct SweepRun {
  std::string where;  // the game, the seed and the operations the faults struck
  int k = 0;
  // A file error ended the run, or the failure that is no file's which
  // the fault threw.
  bool raised = false;
  bool crashed = false;  // the run was killed, or the power cut
  // The fault struck an existence test, which on every host answers "not
  // there": the row it looked for is passed over as an absent one.
  bool existence_test_failed = false;
  int result = -1;       // what the run returned: an InstallResult or a RemoveResult
  std::map<std::string, ArchiveAfter> archives;  // by path
  bool tables_fit = true;  // no table points at data that is not there
  // Right after the run: every archive the procedure changes is original
  // (a backup a remove discards may lie beside it), or every one is
  // translated beside a backup that leads back: for a remove, as it was.
  bool game_whole = false;
  // Every archive the procedure changes is as it leaves it: translated
  // after an install, original after a remove.
  bool done = false;
  bool done_but_dlc6 = false;  // the same, of every archive but DLC 6
  // Every archive but DLC 6 translated and DLC 6 original: what a failed
  // look for the DLC archive makes of an install, the game as one without it.
  bool dlc_left_out = false;
  std::vector<std::string> run_messages;  // what the run itself said
  // With InstallThenRemove: what the second install returned, and whether
  // every archive it knows was then patched beside a backup leading back.
  int install_result = -1;
  bool installed_whole = false;
  // With StatusThenRemove: what the status said of each archive, by path.
  std::map<std::string, ArchiveStatus> status;
  bool remove_result = false;
  std::vector<std::string> remove_messages;
  bool all_back = false;      // after that Remove: every archive byte for byte
  bool backups_left = false;  // after that Remove: some .jbak remains
};

// One game, one seed, one distance of the second fault.
struct SweepResult {
  size_t game = 0;  // its index in the games swept
  std::string where;
  std::vector<SweepRun> runs;  // one per fault injected
  int operations = 0;          // host operations of the run without a fault
  bool clean_done = false;     // that run did the procedure's job
  int archives = 0;            // archives of the game
};

// What the remove after a run may say.
enum class RemoveSays {
  Nothing,
  // Nothing, or the one mismatch message where a backup lies torn (it does
  // not record the original) beside its untouched archive.
  MismatchOnlyBesideATornBackup,
  // The one mismatch message exactly where a backup was cut short before
  // its old half was whole, nothing otherwise.
  MismatchWhereABackupIsShort,
  Unchecked,
};

// What the sweep must meet at least once over all its runs, to show that
// it reached the place its promise is about.
enum Meets : unsigned {
  kMeetsNothing = 0,
  kMeetsUnfinished = 1,          // an archive left as a change cut short
  kMeetsShortBackup = 2,         // a backup cut before its old half was whole
  kMeetsOldHalfBackup = 4,       // a backup with only its old half whole
  kMeetsChangedNotPatched = 8,   // an archive changed but not yet translated
  kMeetsHalfDoneAndTold = 16,    // a game left half done, the player told so
};

// One row of the sweep table: what runs, which fault strikes it at every
// operation, what the player does next, and what must hold after.
struct SweepCase {
  const char* name;
  Procedure procedure;
  Fault fault;
  Next next = Next::Remove;
  std::vector<uint32_t> seeds = {0};  // for PowerCut, what each cut keeps
  int games = 2;                      // generated games (SweepGames)
  bool shipped_game = false;          // and the shipped layout with the shipped sets
  // A second failed operation, at every distance after the first: runs
  // where it does not strike are left out.
  bool second_fault = false;
  // In a game folder on the disk, through the real host; otherwise in
  // memory, where only the core's own handling of the fault is at stake.
  bool on_disk = false;

  // How each run ends. LeftForRemove: a remove that a file error stopped
  // on some archive, which it named, and finished the others.
  // RaisedOrLeftForRemove: a remove that failed while it looked raised the
  // failure; once it was putting archives back, it named the ones left.
  enum class Ends { Either, Crashed, Raised, LeftForRemove, RaisedOrLeftForRemove } ends = Ends::Either;
  // The states an archive may be left in right after the run.
  std::set<Recovery> allowed = {Recovery::Original, Recovery::Patched, Recovery::Unfinished,
                                Recovery::StaleBackup};
  RemoveSays remove_says = RemoveSays::Nothing;
  // The game right after the run is whole, or the player was told that
  // Remove finishes it; never_half: told is not enough.
  bool whole_or_told = false;
  bool never_half = false;
  int min_runs = 0;
  unsigned meets = kMeetsNothing;
};

// Every seed and distance the case asks for over each game, one result
// each. For PowerCut the seed draws what each cut keeps; with a second
// fault it strikes 1, 2, ... operations after the first, until it strikes
// no run.
std::vector<SweepResult> Sweep(const SweepCase& sweep, const std::vector<fixture::GeneratedGame>& games);

// Games for sweeps: all five archives the generator knows, the DLC 6
// archive among them, and at least as many direct hits as archives.
std::vector<fixture::GeneratedGame> SweepGames(int count);
// The shipped layout with the DLC 6 archive, and the sets the build packed.
fixture::GeneratedGame ShippedGame(const std::map<int, fixture::Bytes>& sets);
