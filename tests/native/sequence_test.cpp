#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <sstream>

#include "catalogue.h"
#include "cp1251.h"
#include "fault_platform.h"
#include "format_reader.h"
#include "game_status.h"
#include "generated_game.h"
#include "install.h"
#include "le.h"
#include "locked_run.h"
#include "recovery_check.h"
#include "restore.h"
#include "test_env.h"

// Random walks over what happens to a game folder: installs and removes,
// clean or cut short by a failed operation, a full disk, a failing disk, a
// killed process or a power cut; status; a game update that replaces an
// archive by a new original; stray and damaged backups. After every step
// each archive must be where the player can get back from, and after a
// final remove every archive is the original of its version, but those
// whose way back someone else destroyed. A failing walk prints its steps.
namespace {

using fixture::Bytes;

const std::set<std::string> kRemoveTexts = {
    cp1251::FromUtf16(u"Не удалось открыть файл игры!"),
};

// The texts a remove names a file in: what stands before the name.
const std::string kRemoveTextsNaming[] = {
    cp1251::FromUtf16(u"Не удалось открыть для чтения файл "),
    cp1251::FromUtf16(u"Нет файла игры "),
    cp1251::FromUtf16(u"Архив "),
};

bool ARemoveText(const std::string& text) {
  if (kRemoveTexts.count(text)) return true;
  for (const catalogue::RemoveTarget& target : catalogue::kRemoveOrder)
    if (text == MismatchMessage(std::string(target.path).substr(2))) return true;
  for (const std::string& start : kRemoveTextsNaming)
    if (text.rfind(start, 0) == 0) return true;
  return false;
}

// Whether the backup beside an archive leads it back to its original,
// judged from the bytes alone.
enum class Lead { NoBackup, Back, Nowhere };

class Walk {
 public:
  explicit Walk(uint32_t seed)
      : game_(fixture::GenerateGame(seed, true)), env_(game_.sets), draw_(seed) {
    game_.WriteTo(env_.folder);
    originals_ = game_.Originals();
    Note("game " + std::to_string(seed) + (game_.dlc6 ? " with DLC 6" : ""));
  }

  // Returns false, with the reason added to the steps, at the first broken
  // promise.
  bool Step() {
    switch (Upto(9)) {
      case 0: case 1: return Install(Fault::None);
      case 2: case 3: return Remove(Fault::None);
      case 4: return Status();
      case 5: return Install(DrawFault());
      case 6: return Remove(DrawFault());
      case 7: return Update();
      default: return SpoilOrStray();
    }
  }

  // Where a translation has no way back, the player's next step is the
  // game's file check, which gives every archive its original; a remove
  // then clears the backups.
  bool Finish() {
    if (!Remove(Fault::None)) return false;
    if (!Stuck()) return true;
    Note("the game's file check");
    for (const auto& [path, original] : originals_)
      if (Read(path) != original) env_.folder.Write(path, original);
    spoiled_.clear();
    return Remove(Fault::None);
  }

  // An archive of the install that holds the translation with no way back.
  bool Stuck() const {
    for (const fixture::GeneratedArchive& a : game_.archives) {
      const auto translated = translated_.find(a.path);
      const bool ours = translated != translated_.end() && Read(a.path) == translated->second;
      if (spoiled_.count(a.path) && ours && LeadOf(a.path) != Lead::Back) return true;
    }
    return false;
  }

  std::string Steps() const {
    std::ostringstream out;
    for (const std::string& s : steps_) out << "  " << s << "\n";
    return out.str();
  }

 private:
  uint32_t Upto(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n)(draw_); }
  void Note(const std::string& s) { steps_.push_back(s); }
  bool Broken(const std::string& why) {
    Note("BROKEN: " + why);
    return false;
  }

  Fault DrawFault() {
    const Fault faults[] = {Fault::Fail, Fault::ShortWrite, Fault::Crash, Fault::FailingDisk,
                            Fault::PowerCut};
    return faults[Upto(4)];
  }
  static const char* Name(Fault f) {
    switch (f) {
      case Fault::None: return "";
      case Fault::Fail: return " with operation k failing";
      case Fault::ShortWrite: return " with write k stopping short";
      case Fault::Crash: return " killed before operation k";
      case Fault::FailingDisk: return " on a disk failing from operation k";
      case Fault::PowerCut: return " with the power cut before operation k";
    }
    return "";
  }

  bool Exists(const std::string& path) const { return env_.folder.Exists(path); }
  Bytes Read(const std::string& path) const { return env_.folder.Read(path); }

  Lead LeadOf(const std::string& path) const {
    if (!Exists(path + ".jbak")) return Lead::NoBackup;
    return WayBackOf(env_.folder, path) != WayBack::None ? Lead::Back : Lead::Nowhere;
  }

  // Runs the procedure under the fault, then heals the disk.
  template <typename Run>
  bool Faulted(Fault fault, const std::string& what, Run run) {
    const int k = 1 + int(Upto(90));
    const uint32_t seed = uint32_t(draw_());
    std::string note = what + Name(fault);
    if (fault != Fault::None) note += ", k = " + std::to_string(k) + ", seed " + std::to_string(seed);
    Note(note);
    env_.platform().messages.clear();
    env_.platform().Arm(fault, k, seed);
    bool crashed = false;
    try {
      run();
    } catch (const FileError&) {
    } catch (const Crash&) {
      crashed = true;
    }
    const bool fired = env_.platform().fired();
    if (crashed && fault == Fault::PowerCut) env_.platform().CutPower();
    env_.platform().Arm(Fault::None, 0);
    if (fault != Fault::None && !fired) Note("  (the fault was not reached)");
    return fired;
  }

  // Whatever happened, every archive the player can still rely on has a
  // way back to its original.
  bool Recoverable() {
    for (const auto& [path, original] : originals_) {
      if (spoiled_.count(path)) continue;
      const Recovery r = Assess(env_.folder, path, original);
      if (r == Recovery::Broken)
        return Broken(path + " has no way back: " + std::to_string(Read(path).size()) + " bytes, its original " +
                      std::to_string(original.size()) +
                      (Exists(path + ".jbak") ? ", a backup of " + std::to_string(Read(path + ".jbak").size())
                                              : ", no backup"));
      if (Read(path) != original && LeadOf(path) != Lead::Back)
        return Broken(path + " is changed and its backup does not lead back");
    }
    return true;
  }

  bool Install(Fault fault) {
    InstallResult result = InstallResult::Failed;
    const bool fired = Faulted(fault, "install", [&] { result = LockedInstall(env_.platform()); });
    if (!Recoverable()) return false;
    if (fired) return true;
    std::string said;
    for (const std::string& m : env_.platform().messages) said += " \"" + cp1251::ToUtf8(m) + "\"";
    Note(std::string("  -> ") +
         (result == InstallResult::Installed          ? "installed"
          : result == InstallResult::AlreadyInstalled ? "already installed"
                                                      : "failed") +
         said);
    for (const fixture::GeneratedArchive& a : game_.archives) {
      if (!a.set_number) continue;
      // A spoiled archive too holds the translation now, which stops a
      // remove once its backup no longer leads back (Stuck).
      if (result == InstallResult::Installed) translated_[a.path] = Read(a.path);
      if (spoiled_.count(a.path)) continue;
      const Recovery state = Assess(env_.folder, a.path, originals_.at(a.path));
      if (result == InstallResult::Installed && state != Recovery::Patched)
        return Broken("installed, yet " + a.path + " is " + ToString(state));
    }
    if (result == InstallResult::Failed && env_.platform().messages.empty())
      return Broken("the install failed without a word");
    return true;
  }

  bool Remove(Fault fault) {
    // Where someone else took the way back, what a backup leads to is no
    // longer known, and neither is the remove's result.
    // A backup that leads nowhere beside an archive without our
    // translation costs nothing, whichever archive it is: the remove
    // discards it and succeeds. An archive of the install that holds the
    // translation without a way back stops the remove before it changes
    // anything: only the game's file check gives the originals.
    const bool stuck = Stuck();
    bool known = true;
    for (const fixture::GeneratedArchive& a : game_.archives)
      if (spoiled_.count(a.path) && !stuck) known = known && !Exists(a.path + ".jbak");
    const auto before = env_.Snapshot();
    bool result = false;
    const bool fired = Faulted(fault, "remove", [&] { result = RemoveSucceeded(LockedRemove(env_.platform())); });
    if (!Recoverable()) return false;
    if (fired) return true;
    Note(result ? "  -> removed" : "  -> remove failed");
    if (known && result == stuck)
      return Broken(result ? "the remove succeeded past a backup that leads nowhere"
                           : "the remove failed though every backup led back");
    const std::vector<std::string>& messages = env_.platform().messages;
    if (messages.size() > 1 || (!messages.empty() && !ARemoveText(messages[0])) ||
        (!result && messages.empty()))
      return Broken("the remove's messages do not say what happened");
    if (stuck) return env_.Snapshot() == before || Broken("the remove changed the game around a translation with no way back");
    for (const auto& [path, original] : originals_) {
      if (spoiled_.count(path)) continue;
      if (Read(path) != original) return Broken(path + " is not its original after a remove");
      if (Exists(path + ".jbak")) return Broken(path + " keeps a backup after a remove");
    }
    return true;
  }

  bool Status() {
    Note("status");
    const auto before = env_.Snapshot();
    env_.platform().messages.clear();
    const std::vector<ArchiveReport> reports = GameStatus(env_.platform());
    if (env_.Snapshot() != before) return Broken("the status changed the folder");
    for (const ArchiveReport& r : reports) {
      if (!originals_.count(r.path) || spoiled_.count(r.path)) continue;
      const Lead lead = LeadOf(r.path);
      const bool agrees =
          lead == Lead::Nowhere  ? r.status == ArchiveStatus::BadBackup
          : lead == Lead::Back   ? r.status == ArchiveStatus::Translated ||
                                     r.status == ArchiveStatus::Interrupted ||
                                     r.status == ArchiveStatus::Original
                                 : r.status == ArchiveStatus::Original || r.status == ArchiveStatus::Modified;
      if (!agrees) return Broken("the status of " + r.path + " disagrees with what a remove would do");
    }
    return true;
  }

  // A new version of an archive: the game's own update, or its file check.
  bool Update() {
    const fixture::GeneratedArchive& a = game_.archives[Upto(uint32_t(game_.archives.size() - 1))];
    Bytes next = originals_.at(a.path);
    // An uninterpreted field of the table takes a value no version had.
    StoreLE32(next.data() + (EntryCount(next) ? RecordPos(0) : 0), 0x9E3779B9u * ++updates_);
    for (uint32_t i = 1 + Upto(40); i > 0; --i) next.push_back(uint8_t(draw_()));
    env_.folder.Write(a.path, next);
    originals_[a.path] = next;
    spoiled_.erase(a.path);
    Note("the game updates " + a.path);
    return Recoverable();
  }

  // A backup planted beside an archive, or an existing one cut short or
  // zeroed: what a copy, a disk or a player may do. Beside a changed
  // archive that loses its way back, which no program can give back.
  bool SpoilOrStray() {
    const fixture::GeneratedArchive& a = game_.archives[Upto(uint32_t(game_.archives.size() - 1))];
    const std::string backup = a.path + ".jbak";
    if (!Exists(backup)) {
      Bytes stray(Upto(700));
      for (uint8_t& b : stray) b = uint8_t(draw_());
      env_.folder.Write(backup, stray);
      Note("a stray backup of " + std::to_string(stray.size()) + " bytes beside " + a.path);
    } else if (Upto(1)) {
      Bytes b = Read(backup);
      b.resize(Upto(uint32_t(b.size())));
      env_.folder.Write(backup, b);
      Note("the backup of " + a.path + " cut to " + std::to_string(b.size()) + " bytes");
    } else {
      env_.folder.Write(backup, Bytes(Read(backup).size(), 0));
      Note("the backup of " + a.path + " zeroed");
    }
    if (Read(a.path) != originals_.at(a.path) && LeadOf(a.path) != Lead::Back) spoiled_.insert(a.path);
    return true;
  }

  fixture::GeneratedGame game_;
  TestEnv env_;
  std::mt19937 draw_;
  std::map<std::string, Bytes> originals_;
  // Each archive of the install as the last complete install left it.
  std::map<std::string, Bytes> translated_;
  std::set<std::string> spoiled_;
  uint32_t updates_ = 0;
  std::vector<std::string> steps_;
};

int FromEnvironment(const char* name, int otherwise) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : otherwise;
}

TEST(Sequences, EveryStepLeavesAWayBackAndTheLastRemoveTakesIt) {
  const int walks = FromEnvironment("VLM_SEQUENCE_WALKS", 60);
  const int length = FromEnvironment("VLM_SEQUENCE_STEPS", 50);
  const int first = FromEnvironment("VLM_SEQUENCE_FIRST", 1);
  int steps = 0;
  for (int seed = first; seed < first + walks; ++seed) {
    Walk walk{uint32_t(seed)};
    bool ok = true;
    for (int i = 0; ok && i < length; ++i, ++steps) ok = walk.Step();
    ok = ok && walk.Finish();
    if (!ok) {
      ADD_FAILURE() << "walk " << seed << " broke a promise; to repeat it: VLM_SEQUENCE_FIRST=" << seed
                    << " VLM_SEQUENCE_WALKS=1\n"
                    << walk.Steps();
      return;
    }
  }
  std::printf("%d walks, %d steps\n", walks, steps);
  RecordProperty("steps", steps);
}

}  // namespace
