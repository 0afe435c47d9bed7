#include "fault_sweep.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>

#include "recovery_check.h"
#include "catalogue.h"
#include "format_reader.h"
#include "install.h"
#include "locked_run.h"
#include "patch_one.h"
#include "restore.h"
#include "test_env.h"

namespace {

bool AnyBackupIn(const std::map<std::string, fixture::Bytes>& files) {
  for (const auto& [path, bytes] : files)
    if (path.size() >= 5 && path.compare(path.size() - 5, 5, ".jbak") == 0) return true;
  return false;
}

// The game installed, and the archives the install never touches patched.
void Install(TestEnv& env, const fixture::GeneratedGame& game) {
  if (LockedInstall(env.platform()) != InstallResult::Installed)
    throw std::runtime_error("the install failed without a fault");
  for (const fixture::GeneratedArchive& a : game.archives)
    if (!a.set_number && !PatchOne(env.platform(), a.path, a.set))
      throw std::runtime_error("patching " + a.path + " failed without a fault");
}

// Lays down files as a snapshot recorded them, which is much quicker than
// installing again: the install flushes every file it writes.
void LayDown(const fixture::GameFolder& folder, const std::map<std::string, fixture::Bytes>& files) {
  for (const auto& [relative, bytes] : files) {
    const std::filesystem::path host = std::filesystem::path(folder.root()) / relative;
    std::filesystem::create_directories(host.parent_path());
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
}

int Run(TestEnv& env, Procedure procedure) {
  if (procedure != Procedure::Remove) return int(LockedInstall(env.platform()));
  return int(LockedRemove(env.platform()));
}

// What the run left of each archive, and of the game as a whole.
void Judge(TestEnv& env, const fixture::GeneratedGame& game, Procedure procedure,
           const std::map<std::string, fixture::Bytes>& originals, SweepRun& run) {
  for (const auto& [path, original] : originals) {
    ArchiveAfter& after = run.archives[path];
    const fixture::Bytes archive = env.folder.Read(path);
    after.state = Assess(env.folder, path, original);
    after.backup_leads_back = WayBackOf(env.folder, path) != WayBack::None;
    after.changed = archive != original;
    if (env.folder.Exists(BackupPath(path))) {
      const fixture::Bytes bytes = env.folder.Read(BackupPath(path));
      const BackupBytes backup = ReadBackupBytes(bytes);
      after.backup = !backup.old_half ? ArchiveAfter::Backup::Short
                     : backup.whole   ? ArchiveAfter::Backup::Complete
                                      : ArchiveAfter::Backup::OldHalf;
    }
    run.tables_fit = run.tables_fit && TableFitsFile(archive);
  }
  int original = 0, patched = 0, changed_by_procedure = 0, done = 0, done_but_dlc6 = 0;
  for (const fixture::GeneratedArchive& a : game.archives) {
    if (procedure != Procedure::Remove && !a.set_number) continue;
    ++changed_by_procedure;
    const ArchiveAfter& after = run.archives.at(a.path);
    // Byte for byte its original, whatever backup lies beside it.
    original += !after.changed;
    patched += after.state == Recovery::Patched;
    const bool as_left = procedure == Procedure::Remove ? after.state == Recovery::Original
                                                        : after.state == Recovery::Patched;
    done += as_left;
    done_but_dlc6 += as_left || a.path == fixture::kDlc6;
  }
  run.game_whole = original == changed_by_procedure || patched == changed_by_procedure;
  run.done = done == changed_by_procedure;
  run.done_but_dlc6 = done_but_dlc6 == changed_by_procedure;
  const auto dlc6 = run.archives.find(fixture::kDlc6);
  run.dlc_left_out = procedure != Procedure::Remove && dlc6 != run.archives.end() &&
                     !dlc6->second.changed && patched == changed_by_procedure - 1;
}

// One game, one fault kind, one seed, one distance of the second fault.
SweepResult RunSweep(const fixture::GeneratedGame& game, Procedure procedure, Fault fault,
                     uint32_t seed, Next next, int again) {
  SweepResult result;
  result.where = (game.seed ? "game " + std::to_string(game.seed) : std::string("the shipped game")) +
                 ", seed " + std::to_string(seed) +
                 (again ? ", a second fault " + std::to_string(again) + " operations after" : "");
  result.archives = int(game.archives.size());
  const auto originals = game.Originals();
  std::map<std::string, fixture::Bytes> start;
  {
    TestEnv env{game.sets};
    game.WriteTo(env.folder);
    if (procedure == Procedure::Remove) Install(env, game);
    if (procedure == Procedure::InstallOverInterrupted) {
      // Every archive of the install as a kill while appending leaves it:
      // the old bytes and half of what was appended.
      Install(env, game);
      for (const fixture::GeneratedArchive& a : game.archives) {
        if (!a.set_number) continue;
        fixture::Bytes cut = env.folder.Read(a.path);
        cut.resize(a.bytes.size() + (cut.size() - a.bytes.size()) / 2);
        std::copy(a.bytes.begin(), a.bytes.end(), cut.begin());
        env.folder.Write(a.path, cut);
      }
    }
    start = env.Snapshot();
  }
  for (int k = 1;; ++k) {
    TestEnv env{game.sets};
    LayDown(env.folder, start);

    SweepRun run;
    run.k = k;
    run.where = result.where + ", fault before operation " + std::to_string(k);
    env.platform().Arm(fault, k, seed + uint32_t(k));
    env.platform().ArmAgain(again);
    try {
      run.result = Run(env, procedure);
    } catch (const FileError&) {
      run.raised = true;
    } catch (const Crash&) {
      run.crashed = true;
    } catch (const std::bad_alloc&) {
      // Only the fault's own failure may come up, and unchanged.
      if (fault != Fault::OutOfMemory) throw;
      run.raised = true;
    } catch (const std::runtime_error& error) {
      if (fault != Fault::Thrown || std::string(error.what()) != kThrownFailure) throw;
      run.raised = true;
    }
    run.existence_test_failed = env.platform().struck_existence_test();
    if (!env.platform().fired()) {
      result.operations = env.platform().operations();
      Judge(env, game, procedure, originals, run);
      result.clean_done = run.done && !run.raised && !run.crashed;
      break;
    }
    if (again > 0 && !env.platform().fired_again()) continue;
    if (fault == Fault::PowerCut) env.platform().CutPower();
    env.platform().Arm(Fault::None, 0);

    Judge(env, game, procedure, originals, run);
    run.run_messages = env.platform().messages;
    env.platform().messages.clear();
    if (next == Next::InstallThenRemove) {
      run.install_result = int(LockedInstall(env.platform()));
      run.installed_whole = true;
      for (const fixture::GeneratedArchive& a : game.archives)
        if (a.set_number)
          run.installed_whole = run.installed_whole &&
                                Assess(env.folder, a.path, originals.at(a.path)) == Recovery::Patched;
      env.platform().messages.clear();
    }
    if (next == Next::StatusThenRemove) {
      for (const ArchiveReport& report : GameStatus(env.platform())) run.status[report.path] = report.status;
      env.platform().messages.clear();
    }
    run.remove_result = RemoveSucceeded(LockedRemove(env.platform()));
    run.remove_messages = env.platform().messages;
    run.all_back = true;
    for (const auto& [path, original] : originals)
      run.all_back = run.all_back && env.folder.Read(path) == original;
    run.backups_left = AnyBackupIn(env.Snapshot());
    result.runs.push_back(std::move(run));
  }
  return result;
}

}  // namespace

std::vector<SweepResult> Sweep(const SweepCase& sweep, const std::vector<fixture::GeneratedGame>& games) {
  std::vector<SweepResult> results;
  for (size_t g = 0; g < games.size(); ++g)
    for (uint32_t seed : sweep.seeds)
      for (int again = sweep.second_fault ? 1 : 0;; ++again) {
        SweepResult result = RunSweep(games[g], sweep.procedure, sweep.fault, seed, sweep.next, again);
        result.game = g;
        if (sweep.second_fault && result.runs.empty()) break;
        results.push_back(std::move(result));
        if (!sweep.second_fault) break;
      }
  return results;
}

std::vector<fixture::GeneratedGame> SweepGames(int count) {
  std::vector<fixture::GeneratedGame> games;
  for (uint32_t seed = 1; int(games.size()) < count; ++seed) {
    fixture::GeneratedGame game = fixture::GenerateGame(seed, true);
    if (game.dlc6 && game.hits >= int(game.archives.size())) games.push_back(std::move(game));
  }
  return games;
}

fixture::GeneratedGame ShippedGame(const std::map<int, fixture::Bytes>& sets) {
  fixture::GeneratedGame game;
  game.dlc6 = true;
  game.sets = sets;
  fixture::GameFolder folder;
  folder.AddGame(true);
  for (const catalogue::InstallTarget* target : catalogue::kInstallTargets)
    game.archives.push_back({target->path, folder.Read(target->path), sets.at(target->set_number), target->set_number});
  return game;
}
