/*
 * Runs an install or a removal again and again on the same starting files, with the fault one
 * operation or allocation later each time, and records what each run left and whether a removal
 * afterwards brings the originals back. RunSweep prepares the start once, lays it down in a fresh
 * Place for each k, arms the fault, runs, judges, and then lets the follow-up steps work
 * undisturbed. It stops at the first k the fault no longer reaches. Sweep repeats this over games,
 * seeds and, if asked for, distances of a second fault.
 */
#include "fault_sweep.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

#include "catalogue.h"
#include "failing_allocation.h"
#include "format_reader.h"
#include "install.h"
#include "locked_run.h"
#include "memory_platform.h"
#include "patch_one.h"
#include "restore.h"
#include "test_env.h"

namespace {

bool AnyBackupIn(const std::map<std::string, fixture::Bytes>& files) {
  for (const auto& [path, bytes] : files)
    if (path.size() >= 5 && path.compare(path.size() - 5, 5, ".jbak") == 0) return true;
  return false;
}

// Where a run happens, with the platform the core sees: a game folder on
// the disk behind the real host, or files in memory, which cost a sweep a
// fraction of the time where the disk is not what it tests.
class Place {
 public:
  virtual ~Place() = default;
  virtual FaultPlatform& platform() = 0;
  // The file the core names `path`; nullopt when there is none.
  virtual std::optional<fixture::Bytes> Read(const std::string& path) const = 0;
  virtual void Write(const std::string& path, const fixture::Bytes& bytes) = 0;
  // Every file, to lay down again in a fresh place of the same kind.
  virtual std::map<std::string, fixture::Bytes> Snapshot() const = 0;
  virtual void LayDown(const std::map<std::string, fixture::Bytes>& files) = 0;
};

class OnDisk : public Place {
 public:
  explicit OnDisk(const std::map<int, fixture::Bytes>& sets) : env_(sets) {}
  FaultPlatform& platform() override { return env_.platform(); }
  std::optional<fixture::Bytes> Read(const std::string& path) const override {
    if (!env_.folder.Exists(path)) return std::nullopt;
    return env_.folder.Read(path);
  }
  void Write(const std::string& path, const fixture::Bytes& bytes) override { env_.folder.Write(path, bytes); }
  std::map<std::string, fixture::Bytes> Snapshot() const override { return env_.Snapshot(); }
  // As a snapshot recorded the files, which is much quicker than
  // installing again: the install flushes every file it writes.
  void LayDown(const std::map<std::string, fixture::Bytes>& files) override {
    // Files already there but not in the snapshot are left alone, so the place must be a fresh
    // one.
    for (const auto& [relative, bytes] : files) {
      const std::filesystem::path host = std::filesystem::path(env_.folder.root()) / relative;
      std::filesystem::create_directories(host.parent_path());
      std::ofstream out(host, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
  }

 private:
  TestEnv env_;
};

class InMemory : public Place {
 public:
  explicit InMemory(const std::map<int, fixture::Bytes>& sets) : faults_(memory_) { memory_.embedded = sets; }
  FaultPlatform& platform() override { return faults_; }
  std::optional<fixture::Bytes> Read(const std::string& path) const override {
    if (!memory_.Has(path)) return std::nullopt;
    const MemoryPlatform::Stored& stored = memory_.Get(path);
    fixture::Bytes bytes = stored.bytes;
    // The stored length decides, not the size of the byte vector: a longer vector is cut, a
    // shorter one filled up with zeros.
    bytes.resize(size_t(stored.length));
    return bytes;
  }
  void Write(const std::string& path, const fixture::Bytes& bytes) override { memory_.Put(path, bytes); }
  std::map<std::string, fixture::Bytes> Snapshot() const override { return memory_.Files(); }
  void LayDown(const std::map<std::string, fixture::Bytes>& files) override {
    for (const auto& [path, bytes] : files) memory_.Put(path, bytes);
  }

 private:
  // Must stay declared before faults_, which is built on it and is destroyed first.
  MemoryPlatform memory_;
  FaultPlatform faults_;
};

std::unique_ptr<Place> NewPlace(bool on_disk, const std::map<int, fixture::Bytes>& sets) {
  if (on_disk) return std::make_unique<OnDisk>(sets);
  return std::make_unique<InMemory>(sets);
}

// The game installed, and the archives the install never touches patched.
void Install(Place& place, const fixture::GeneratedGame& game) {
  if (LockedInstall(place.platform()) != InstallResult::Installed)
    throw std::runtime_error("the install failed without a fault");
  for (const fixture::GeneratedArchive& a : game.archives)
    if (!a.set_number && !PatchOne(place.platform(), a.path, a.set))
      throw std::runtime_error("patching " + a.path + " failed without a fault");
}

// The number is an install's or a removal's result, to be read by the procedure.
// InstallOverInterrupted runs the same install as a plain one; only its starting files differ.
int Run(Place& place, Procedure procedure) {
  if (procedure != Procedure::Remove) return int(LockedInstall(place.platform()));
  return int(LockedRemove(place.platform()));
}

// Each archive of the game before the install, and as a clean install
// (with the archives it never touches patched) leaves it: a translated
// archive is one byte for byte so.
struct Expected {
  std::map<std::string, fixture::Bytes> originals, translated;
};

// What the place holds of the archive at path and its backup.
Recovery AssessIn(const Place& place, const std::string& path, const Expected& expected) {
  const std::optional<fixture::Bytes> backup = place.Read(BackupPath(path));
  // A missing archive is assessed as an empty one, a missing backup as a null pointer.
  return Assess(place.Read(path).value_or(fixture::Bytes{}), backup ? &*backup : nullptr,
                expected.originals.at(path), &expected.translated.at(path));
}

// What the run left of each archive, and of the game as a whole.
void Judge(const Place& place, const fixture::GeneratedGame& game, Procedure procedure, const Expected& expected,
           SweepRun& run) {
  for (const auto& [path, original] : expected.originals) {
    ArchiveAfter& after = run.archives[path];
    const fixture::Bytes archive = place.Read(path).value_or(fixture::Bytes{});
    const std::optional<fixture::Bytes> backup = place.Read(BackupPath(path));
    after.state = Assess(archive, backup ? &*backup : nullptr, original, &expected.translated.at(path));
    after.backup_leads_back = WayBackOf(archive, backup ? &*backup : nullptr) != WayBack::None;
    after.changed = archive != original;
    // Holds also when bytes follow the original: 1000 original bytes with 200 appended still read
    // as the original, though changed is true. The size test comes first so that the comparison
    // never runs past a shorter archive.
    after.reads_original =
        archive.size() >= original.size() && std::equal(original.begin(), original.end(), archive.begin());
    if (backup) {
      const BackupBytes read = ReadBackupBytes(*backup);
      // The order matters: only a backup whose old half can be read is asked whether it is whole.
      after.backup = !read.old_half ? ArchiveAfter::Backup::Short
                     : read.whole   ? ArchiveAfter::Backup::Complete
                                    : ArchiveAfter::Backup::OldHalf;
    }
    run.tables_fit = run.tables_fit && TableFitsFile(archive);
  }
  int original = 0, patched = 0, changed_by_procedure = 0, done = 0, done_but_dlc6 = 0;
  for (const fixture::GeneratedArchive& a : game.archives) {
    // An install is judged only by the archives that have a set number, a removal by all of them.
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
  // Whole means all original or all patched: of five archives, five and none will do, three and
  // two will not.
  run.game_whole = original == changed_by_procedure || patched == changed_by_procedure;
  run.done = done == changed_by_procedure;
  run.done_but_dlc6 = done_but_dlc6 == changed_by_procedure;
  const auto dlc6 = run.archives.find(fixture::kDlc6);
  // With five archives to install, this needs four patched and this one still equal to its
  // original.
  run.dlc_left_out = procedure != Procedure::Remove && dlc6 != run.archives.end() &&
                     !dlc6->second.changed && patched == changed_by_procedure - 1;
}

// One game, one seed, one distance of the second fault.
SweepResult RunSweep(const SweepCase& sweep, const fixture::GeneratedGame& game, uint32_t seed, int again) {
  const Procedure procedure = sweep.procedure;
  const Fault fault = sweep.fault;
  SweepResult result;
  result.where = (game.seed ? "game " + std::to_string(game.seed) : std::string("the shipped game")) +
                 ", seed " + std::to_string(seed) +
                 (again ? ", a second fault " + std::to_string(again) + " operations after" : "");
  result.archives = int(game.archives.size());
  Expected expected{game.Originals(), {}};
  std::map<std::string, fixture::Bytes> start;
  {
    const std::unique_ptr<Place> place = NewPlace(sweep.on_disk, game.sets);
    for (const auto& [path, bytes] : game.Files()) place->Write(path, bytes);
    // The reference comes from a separate install in memory, even for a sweep on disk, so the
    // starting place is not touched by it.
    const std::unique_ptr<Place> installed = NewPlace(false, game.sets);
    for (const auto& [path, bytes] : game.Files()) installed->Write(path, bytes);
    Install(*installed, game);
    for (const auto& [path, original] : expected.originals) expected.translated[path] = *installed->Read(path);
    if (procedure == Procedure::Remove) Install(*place, game);
    if (procedure == Procedure::InstallOverInterrupted) {
      // Every archive of the install as a kill while appending leaves it:
      // the old bytes and half of what was appended.
      Install(*place, game);
      for (const fixture::GeneratedArchive& a : game.archives) {
        if (!a.set_number) continue;
        fixture::Bytes cut = *place->Read(a.path);
        // For an original of 1000 bytes patched to 1400, the cut keeps 1200. The copy then puts
        // the old 1000 back over the front, which leaves 200 appended bytes behind them. The
        // backup the install made stays as it is.
        cut.resize(a.bytes.size() + (cut.size() - a.bytes.size()) / 2);
        std::copy(a.bytes.begin(), a.bytes.end(), cut.begin());
        place->Write(a.path, cut);
      }
    }
    start = place->Snapshot();
  }
  // The number of operations is not known beforehand: k grows until a run ends without the fault
  // having struck, and that run serves as the clean one.
  for (int k = 1;; ++k) {
    const std::unique_ptr<Place> place = NewPlace(sweep.on_disk, game.sets);
    place->LayDown(start);
    FaultPlatform& platform = place->platform();

    SweepRun run;
    run.k = k;
    run.where = result.where + ", fault before " + (fault == Fault::FailedAllocation ? "allocation " : "operation ") +
                std::to_string(k);
    // Adding k gives each run its own draws for the power cut, while the same seed and k repeat
    // them.
    platform.Arm(fault, k, seed + uint32_t(k));
    platform.ArmAgain(again);
    try {
      // Lives inside the try block, so an exception ends the counting before its handler runs.
      // With 0 it counts but fails nothing.
      const FailingAllocation allocations(fault == Fault::FailedAllocation ? k : 0);
      run.result = Run(*place, procedure);
    } catch (const FileError&) {
      run.raised = true;
    } catch (const Crash&) {
      run.crashed = true;
    } catch (const std::bad_alloc&) {
      // Only the fault's own failure may come up, and unchanged.
      if (fault != Fault::OutOfMemory && fault != Fault::FailedAllocation) throw;
      run.raised = true;
    } catch (const std::runtime_error& error) {
      // Both the fault and the text must match; any other runtime_error is the program's own and
      // ends the sweep.
      if (fault != Fault::Thrown || std::string(error.what()) != kThrownFailure) throw;
      run.raised = true;
    }
    run.existence_test_failed = platform.struck_existence_test();
    // The platform never sees a failed allocation as its fault, so the allocator has to be asked.
    const bool fired = fault == Fault::FailedAllocation ? FailingAllocation::fired() : platform.fired();
    if (!fired) {
      result.operations = platform.operations();
      Judge(*place, game, procedure, expected, run);
      result.clean_done = run.done && !run.raised && !run.crashed;
      break;
    }
    // The run ended before the second fault was due. It is left out of the results, but a later k
    // may still reach one.
    if (again > 0 && !platform.fired_again()) continue;
    // Must come before the next Arm, which forgets both the fault and the pending changes. The
    // run's files are closed by now, as the exception has unwound it.
    if (CutsPower(fault)) platform.CutPower();
    platform.Arm(Fault::None, 0);

    // Judged before the steps below, which change what the fault left.
    Judge(*place, game, procedure, expected, run);
    run.run_messages = platform.messages;
    // Arm does not clear the messages, so each step empties them to keep its own apart.
    platform.messages.clear();
    if (sweep.next == Next::InstallThenRemove) {
      run.install_result = int(LockedInstall(platform));
      run.installed_whole = true;
      for (const fixture::GeneratedArchive& a : game.archives)
        if (a.set_number)
          run.installed_whole =
              run.installed_whole && AssessIn(*place, a.path, expected) == Recovery::Patched;
      platform.messages.clear();
    }
    if (sweep.next == Next::StatusThenRemove) {
      for (const ArchiveReport& report : GameStatus(platform)) run.status[report.path] = report.status;
      platform.messages.clear();
    }
    // Whatever came before, each recorded run ends with a removal, whose outcome the fields below
    // describe.
    run.remove_result = RemoveSucceeded(LockedRemove(platform));
    run.remove_messages = platform.messages;
    run.all_back = true;
    for (const auto& [path, original] : expected.originals)
      run.all_back = run.all_back && place->Read(path) == original;
    run.backups_left = AnyBackupIn(place->Snapshot());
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
        SweepResult result = RunSweep(sweep, games[g], seed, again);
        result.game = g;
        // The distance grows until no run reaches the second fault; that empty result is dropped
        // and ends the loop. Without a second fault, again stays 0 and one pass is kept even if it
        // has no runs.
        if (sweep.second_fault && result.runs.empty()) break;
        results.push_back(std::move(result));
        if (!sweep.second_fault) break;
      }
  return results;
}

std::vector<fixture::GeneratedGame> SweepGames(int count) {
  std::vector<fixture::GeneratedGame> games;
  // Seeds are tried upwards from 1 for as long as it takes; a count of 0 or less gives no games.
  // Starting at 1 also matters to RunSweep, which names a game with seed 0 the shipped one.
  for (uint32_t seed = 1; int(games.size()) < count; ++seed) {
    fixture::GeneratedGame game = fixture::GenerateGame(seed, true);
    // The hits must be at least as many as the archives: a game of six archives with five hits is
    // passed over.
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
  // Each target carries its set number, so an install is expected to change all these archives. A
  // target whose set is not in sets makes at() throw.
  for (const catalogue::InstallTarget* target : catalogue::kInstallTargets)
    game.archives.push_back({target->path, folder.Read(target->path), sets.at(target->set_number), target->set_number});
  return game;
}
