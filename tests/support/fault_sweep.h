#pragma once

#include <map>
#include <string>
#include <vector>

#include "fault_platform.h"
#include "generated_game.h"
#include "recovery_check.h"

// Runs a procedure over a generated game once for every k, with one fault
// at the k-th host operation (or the k-th write), and records what each
// run left on the disk and what a following Remove without faults made of
// it. The sweep ends with the first k that the run does not reach.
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
  // OldHalf: the old length and header are whole, the rest is not.
  enum class Backup { None, Short, OldHalf, Complete } backup = Backup::None;
  // The backup's old length, header size and header are the original's.
  bool backup_knows_original = false;
};

// What the player does after the run that was cut short.
enum class Next {
  Remove,               // presses Remove
  InstallThenRemove,    // installs again, then removes
};

struct SweepRun {
  int k = 0;
  bool raised = false;   // a file error ended the run
  bool crashed = false;  // the run was killed, or the power cut
  std::map<std::string, ArchiveAfter> archives;  // by path
  bool tables_fit = true;  // no table points at data that is not there
  // Right after the run: every archive the procedure changes is original
  // (a backup a remove discards may lie beside it), or every one is
  // translated beside a backup that leads back.
  bool game_whole = false;
  // Every archive but DLC 6 translated and DLC 6 original: what a failed
  // look for the DLC archive makes of an install, the game as one without it.
  bool dlc_left_out = false;
  std::vector<std::string> run_messages;  // what the run itself said
  // With InstallThenRemove: what the second install returned, and whether
  // every archive it knows was then patched beside a backup leading back.
  int install_result = -1;
  bool installed_whole = false;
  bool remove_result = false;
  std::vector<std::string> remove_messages;
  bool all_back = false;      // after that Remove: every archive byte for byte
  bool backups_left = false;  // after that Remove: some .jbak remains
};

struct SweepResult {
  std::vector<SweepRun> runs;  // one per fault injected
  int operations = 0;          // host operations of the run without a fault
};

// For PowerCut the seed draws what each cut keeps.
// With again, a second failed operation strikes that many operations after
// the fault; runs where it does not are left out.
SweepResult RunSweep(const fixture::GeneratedGame& game, Procedure procedure, Fault fault,
                     uint32_t seed = 0, Next next = Next::Remove, int again = 0);

// Games for sweeps: all five archives the generator knows, the DLC 6
// archive among them, and at least as many direct hits as archives.
std::vector<fixture::GeneratedGame> SweepGames(int count);
