/*
 * Brings a generated game into a chosen state, by installing and then cutting, swapping or
 * deleting files, and checks what the status says about it. GameStatus gives a report for each
 * archive, StatusOf picks one out by its path, and Verdict sums them up for the whole game. The
 * forecasts are held against a real remove run right afterwards, and snapshots of the folder show
 * that asking for the status writes nothing. A snapshot therefore has to be taken after the state
 * is set up and compared before the remove. The verdict table alone needs no files, as it feeds
 * Verdict reports made by hand.
 */
#include "format_reader.h"
#include "game_status.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "catalogue.h"
#include "cp1251.h"
#include "install.h"
#include "locked_run.h"
#include "obstacle_platform.h"
#include "restore.h"
#include "test_env.h"

using fixture::Bytes;

namespace {

// Paths are spelled as the reports spell them, relative to the game folder and with backslashes,
// because StatusOf finds a report by its path. A backup lies beside its archive under the same
// name with .jbak added.
constexpr char kGameBackup[] = ".\\data\\GAME00000.pac.jbak";
constexpr char kDlc7[] = ".\\DLC\\VSKFDLC000000007\\DL0100000.pac";

// Turns a status into words so that a failed check prints them instead of a number. The switch has
// no default, which lets the compiler warn when a new status is not named here; a value outside
// the enum falls through to "?". Compare the results with EXPECT_STREQ, since EXPECT_EQ would
// compare the pointers.
const char* Name(ArchiveStatus status) {
  switch (status) {
    case ArchiveStatus::Absent: return "absent";
    case ArchiveStatus::Original: return "original";
    case ArchiveStatus::Translated: return "translated";
    case ArchiveStatus::Interrupted: return "interrupted";
    case ArchiveStatus::BadBackup: return "bad backup";
    case ArchiveStatus::Modified: return "modified";
    case ArchiveStatus::Unreadable: return "unreadable";
    case ArchiveStatus::MissingArchive: return "missing beside its backup";
    case ArchiveStatus::UnreadableBackup: return "unreadable backup";
    case ArchiveStatus::TranslatedWithoutBackup: return "translated without a way back";
    case ArchiveStatus::Unwritable: return "not writable";
  }
  return "?";
}

// A failed ASSERT_EQ leaves only this function, so the caller goes on, though the test is marked
// failed. The signature matches Case::make, which lets the table below use it directly as a state.
void Install(TestEnv& env) { ASSERT_EQ(LockedInstall(env.platform()), InstallResult::Installed); }

TEST(GameStatus, OneReportPerArchiveOfTheUninstallInItsOrder) {
  TestEnv env{ShippedSets(SETS_DIR)};
  env.folder.AddGame(true);
  const std::vector<ArchiveReport> reports = GameStatus(env.platform());
  // Has to stop the test on a mismatch, as the loop uses the index of a report to read
  // kRemoveOrder and could run past its end.
  ASSERT_EQ(reports.size(), std::size(catalogue::kRemoveOrder));
  for (size_t i = 0; i < reports.size(); ++i) EXPECT_EQ(reports[i].path, catalogue::kRemoveOrder[i].path);
}

// Every state of the game data archive; the status changes nothing on disk
// and tells beforehand whether a remove will succeed.
TEST(GameStatus, TellsEveryStateOfAnArchive) {
  // make receives a game that was just created. The expected status and the outcome of the remove
  // are separate fields because neither follows from the other: Unreadable appears below with both
  // outcomes.
  struct Case {
    const char* what;
    std::function<void(TestEnv&)> make;
    ArchiveStatus expected;
    bool remove_succeeds;  // what a remove right after says
  };
  const Case cases[] = {
      {"untouched", [](TestEnv&) {}, ArchiveStatus::Original, true},
      {"installed", Install, ArchiveStatus::Translated, true},
      {"install cut short while appending",
       [](TestEnv& env) {
         // The original bytes have to be read before the install changes the file.
         Bytes original = env.folder.Read(fixture::kGameData);
         Install(env);
         Bytes patched = env.folder.Read(fixture::kGameData);
         // Gives the untouched original followed by the first 100 bytes the install put behind it:
         // the old table is still in force, the tail is incomplete and the backup is there. This
         // needs an install that adds at least 100 bytes.
         original.insert(original.end(), patched.begin() + original.size(),
                         patched.begin() + original.size() + 100);
         env.folder.Write(fixture::kGameData, original);
       },
       ArchiveStatus::Interrupted, true},
      {"header write cut short",
       [](TestEnv& env) {
         Bytes original = env.folder.Read(fixture::kGameData);
         Install(env);
         Bytes patched = env.folder.Read(fixture::kGameData);
         const size_t header = TableSize(original);
         // Puts the second half of the old table back into the installed file. With a table of 200
         // bytes, bytes 0 to 99 would be the new ones and 100 to 199 the old, while the data
         // behind the table stays as installed.
         std::copy(original.begin() + header / 2, original.begin() + header, patched.begin() + header / 2);
         env.folder.Write(fixture::kGameData, patched);
       },
       ArchiveStatus::Interrupted, true},
      {"replaced by another archive after the install",
       [](TestEnv& env) {
         Install(env);
         // The archive is whole, but the backup beside it was made from another one. Nothing
         // translated is left to take back, so the remove still counts as a success.
         env.folder.Write(fixture::kGameData, fixture::MakeArchive(fixture::GameDataEntries(), 9));
       },
       ArchiveStatus::BadBackup, true},
      {"backup too short for its fields",
       [](TestEnv& env) {
         Install(env);
         // The backup is as useless as in the case before, but here the archive still holds the
         // translation, so the remove has no way to bring the original back and must fail.
         env.folder.Write(kGameBackup, {1, 2, 3, 4, 5});
       },
       ArchiveStatus::TranslatedWithoutBackup, false},
      // A folder where the backup was is no way back, whatever a retry does.
      {"a folder in place of its backup",
       [](TestEnv& env) {
         Install(env);
         env.folder.Remove(kGameBackup);
         // Writing a file beneath the backup's path turns that path into a folder, so the backup
         // file has to be removed first.
         env.folder.Write(std::string(kGameBackup) + "\\in-the-way", {1});
       },
       ArchiveStatus::TranslatedWithoutBackup, false},
      {"a pipe in place of its backup",
       [](TestEnv& env) {
         Install(env);
         env.folder.Remove(kGameBackup);
         // A plain open for reading would wait on this pipe for a writer, so neither the status
         // nor the remove may open it that way. The assertion leaves only the lambda if the pipe
         // cannot be made.
         ASSERT_EQ(::mkfifo(env.folder.HostPath(kGameBackup).c_str(), 0644), 0);
       },
       ArchiveStatus::TranslatedWithoutBackup, false},
      {"a folder in its place, beside its backup",
       [](TestEnv& env) {
         Install(env);
         env.folder.Remove(fixture::kGameData);
         // The backup shows that an install took place, so a remove that cannot reach the archive
         // has to fail. The same folder without a backup, further down, leaves nothing to undo and
         // the remove succeeds.
         env.folder.Write(std::string(fixture::kGameData) + "\\in-the-way", {1});
       },
       ArchiveStatus::Unreadable, false},
      {"restored, but its backup left behind",
       [](TestEnv& env) {
         Bytes original = env.folder.Read(fixture::kGameData);
         Install(env);
         // Read before the remove, which takes the backup away, and written back afterwards. The
         // archive is then already the original, and the leftover backup must not change its
         // status.
         Bytes backup = env.folder.Read(kGameBackup);
         ASSERT_EQ(LockedRemove(env.platform()), RemoveResult::Removed);
         env.folder.Write(kGameBackup, backup);
       },
       ArchiveStatus::Original, true},
      {"missing, beside its backup",
       [](TestEnv& env) {
         Install(env);
         // With the backup still there, a missing archive is a loss to report and the remove
         // fails. The last case, missing without a backup, is merely Absent.
         env.folder.Remove(fixture::kGameData);
       },
       ArchiveStatus::MissingArchive, false},
      {"translated, backup deleted",
       [](TestEnv& env) {
         Install(env);
         // With no backup to compare against, the translation has to be recognised from the
         // archive itself.
         env.folder.Remove(kGameBackup);
       },
       ArchiveStatus::TranslatedWithoutBackup, false},
      {"an uncompressed entry of its own",
       [](TestEnv& env) {
         std::vector<fixture::Entry> entries = fixture::GameDataEntries();
         // One changed entry is enough to make the archive Modified. There is no backup and no
         // translation, so the remove has nothing to restore and succeeds.
         entries[3].compressed = 0;
         env.folder.Write(fixture::kGameData, fixture::MakeArchive(entries, 1));
       },
       ArchiveStatus::Modified, true},
      {"a table longer than the file",
       [](TestEnv& env) { env.folder.Write(fixture::kGameData, Bytes(30, 0xFF)); },
       ArchiveStatus::Modified, true},
      {"a folder in its place",
       [](TestEnv& env) {
         env.folder.Remove(fixture::kGameData);
         env.folder.Write(std::string(fixture::kGameData) + "\\in-the-way", {1});
       },
       ArchiveStatus::Unreadable, true},
      {"missing", [](TestEnv& env) { env.folder.Remove(fixture::kGameData); }, ArchiveStatus::Absent, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestEnv env{ShippedSets(SETS_DIR)};
    env.folder.AddGame(false);
    c.make(env);
    env.platform().messages.clear();
    // Taken after make, so that it holds the prepared state and any difference later can only come
    // from the status.
    const auto before = env.Snapshot();
    const std::vector<ArchiveReport> reports = GameStatus(env.platform());
    EXPECT_STREQ(Name(StatusOf(reports, fixture::kGameData)), Name(c.expected));
    EXPECT_EQ(env.Snapshot(), before);
    // Comes last because it changes the folder. RemoveSucceeded reduces the result to yes or no,
    // so a remove that found nothing to do can count as a success too.
    EXPECT_EQ(RemoveSucceeded(LockedRemove(env.platform())), c.remove_succeeds);
  }
}

TEST(GameStatus, ADamagedTableIsReportedAsTheInstallReportsIt) {
  TestEnv env{ShippedSets(SETS_DIR)};
  env.folder.AddGame(false);
  // Thirty bytes of 0xFF make a table that claims more than the file holds. The status must give
  // exactly one message, and that message must name the archive.
  env.folder.Write(fixture::kGameData, Bytes(30, 0xFF));
  GameStatus(env.platform());
  ASSERT_EQ(env.platform().messages.size(), 1u);
  EXPECT_NE(env.platform().messages[0].find("GAME00000"), std::string::npos);
}

// The archives the install never patches are judged by the same rules,
// and cannot hold our translation: a backup of theirs that leads nowhere
// costs nothing, as the remove that discards it says.
TEST(GameStatus, JudgesTheArchivesTheInstallLeavesAlone) {
  TestEnv env{ShippedSets(SETS_DIR)};
  env.folder.AddGame(false);
  // Built from the DLC 6 entries: an archive at this path counts as original without being the
  // real DLC 7.
  env.folder.Write(kDlc7, fixture::MakeArchive(fixture::Dlc6Entries(), 7));
  EXPECT_EQ(StatusOf(GameStatus(env.platform()), kDlc7), ArchiveStatus::Original);
  // A backup of a single byte cannot lead back to anything. The archive is reported as BadBackup,
  // yet the verdict for the game stays Original.
  env.folder.Write(std::string(kDlc7) + ".jbak", {0});
  EXPECT_EQ(StatusOf(GameStatus(env.platform()), kDlc7), ArchiveStatus::BadBackup);
  EXPECT_EQ(Verdict(GameStatus(env.platform())), GameVerdict::Original);
  EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::NothingInstalled);
  // substr(2) drops the leading ".\", as the message names the archive without it. Being the only
  // message, it also shows that the status calls before it said nothing.
  EXPECT_EQ(env.platform().messages, std::vector<std::string>{MismatchMessage(std::string(kDlc7).substr(2))});
  // The remove discards the useless backup and leaves the archive as it was, even though it
  // answers NothingInstalled.
  EXPECT_FALSE(env.folder.Exists(std::string(kDlc7) + ".jbak"));
  EXPECT_EQ(env.folder.Read(kDlc7), fixture::MakeArchive(fixture::Dlc6Entries(), 7));
}

// The game data, system data and DLC 6 archives the install changes, and
// the game data 1 and DLC 7 archives it leaves alone.
TEST(GameStatus, TheVerdictIsOriginalOrTranslatedOnlyForTheWholeGame) {
  using S = ArchiveStatus;
  using V = GameVerdict;
  // Builds the reports from the statuses alone. The parameters are not in report order: dlc6 comes
  // third but fills the last report, so that game1 and dlc7 can have defaults. The last field of
  // each report is installed_into, true for the three archives the install changes.
  const auto game = [](S game, S system, S dlc6, S game1 = S::Original, S dlc7 = S::Absent) {
    return std::vector<ArchiveReport>{{".\\data\\GAME00000.pac", game, true},
                                      {".\\data\\GAME00001.pac", game1, false},
                                      {".\\data\\SYSTEM00000.pac", system, true},
                                      {".\\DLC\\VSKFDLC000000007\\DL0100000.pac", dlc7, false},
                                      {".\\DLC\\VSKFDLC000000006\\VSKFDLC00000000600000.pac", dlc6, true}};
  };
  struct Row {
    const char* what;
    std::vector<ArchiveReport> reports;
    V verdict;
  };
  // A missing DLC 6 or game data 1 is no fault, while missing game data or system data puts the
  // game out of order. The same BadBackup on the system data gives Original when the other
  // archives are original, but Unfinished when they are translated, because that one archive then
  // lacks the translation.
  const Row rows[] = {
      {"fresh", game(S::Original, S::Original, S::Original), V::Original},
      {"fresh without DLC 6 or game data 1", game(S::Original, S::Original, S::Absent, S::Absent), V::Original},
      {"installed", game(S::Translated, S::Translated, S::Translated), V::Translated},
      {"installed, the others untouched",
       game(S::Translated, S::Translated, S::Absent, S::Original, S::Original), V::Translated},
      {"installed, a backup beside game data 1 too",
       game(S::Translated, S::Translated, S::Translated, S::Translated), V::Translated},
      {"half installed", game(S::Translated, S::Original, S::Original), V::Unfinished},
      {"a backup beside game data 1 only", game(S::Original, S::Original, S::Original, S::Translated),
       V::Unfinished},
      {"cut short", game(S::Translated, S::Interrupted, S::Absent), V::Unfinished},
      {"game data missing", game(S::Absent, S::Original, S::Original), V::NotInOrder},
      {"system data missing beside a translated game", game(S::Translated, S::Absent, S::Translated),
       V::NotInOrder},
      {"game data 1 modified", game(S::Original, S::Original, S::Original, S::Modified), V::NotInOrder},
      // A backup that leads nowhere beside an archive without the
      // translation: the remove discards it.
      {"a backup that leads nowhere beside game data 1",
       game(S::Original, S::Original, S::Original, S::BadBackup), V::Original},
      {"a backup that leads nowhere beside the system data archive",
       game(S::Original, S::BadBackup, S::Original), V::Original},
      {"a backup that leads nowhere beside the system data archive of a translated game",
       game(S::Translated, S::BadBackup, S::Translated), V::Unfinished},
  };
  for (const Row& row : rows) EXPECT_EQ(Verdict(row.reports), row.verdict) << row.what;
  // Each of these statuses must outweigh all the others, so it is tried once in the system data of
  // a translated game and once in the DLC 6 archive of an original one.
  for (S bad : {S::Modified, S::Unreadable, S::MissingArchive, S::UnreadableBackup, S::TranslatedWithoutBackup,
                S::Unwritable}) {
    EXPECT_EQ(Verdict(game(S::Translated, bad, S::Translated)), V::NotInOrder) << Name(bad);
    EXPECT_EQ(Verdict(game(S::Original, S::Original, bad)), V::NotInOrder) << Name(bad);
  }
}

TEST(GameStatus, SaysWhichArchivesTheInstallChanges) {
  TestEnv env{ShippedSets(SETS_DIR)};
  env.folder.AddGame(true);
  std::vector<std::string> changed;
  for (const ArchiveReport& r : GameStatus(env.platform()))
    if (r.installed_into) changed.push_back(r.path);
  // Listed in report order. These three are the archives that the verdict table above marks true,
  // so the two places have to change together.
  EXPECT_EQ(changed, (std::vector<std::string>{".\\data\\GAME00000.pac", ".\\data\\SYSTEM00000.pac",
                                               ".\\DLC\\VSKFDLC000000006\\VSKFDLC00000000600000.pac"}));
}

}  // namespace

namespace {

// A translated archive that does not open for writing (immutable, the
// game holding it, no rights): the status says the remove cannot take its
// way back now, and the remove then fails, changing nothing, as foretold.
TEST(GameStatus, AWayBackTheRemoveCannotTakeNowIsToldSo) {
  TestEnv env{ShippedSets(SETS_DIR)};
  env.folder.AddGame(false);
  // Two snapshots are needed: the one taken after the install shows that the refused remove
  // changed nothing, and this one shows that the later remove restores everything.
  const auto original = env.Snapshot();
  Install(env);
  const auto installed = env.Snapshot();
  // The obstacle applies only to calls made through held. env.platform() reaches the same files
  // without it, so the last steps need no clean-up to see the archive writable again.
  ObstaclePlatform held(env.platform(), fixture::kGameData, FileErrorKind::AccessDenied);
  EXPECT_STREQ(Name(StatusOf(GameStatus(held), fixture::kGameData)), "not writable");
  EXPECT_NE(Verdict(GameStatus(held)), GameVerdict::Translated);
  // The refusal has to come before anything is written or deleted, or the snapshot below would
  // differ and the way back might be lost.
  EXPECT_EQ(LockedRemove(held), RemoveResult::NotPermitted);
  EXPECT_EQ(env.Snapshot(), installed);

  // Once the obstacle is gone the archive counts as translated again, so the failed attempt has
  // left its backup usable.
  EXPECT_STREQ(Name(StatusOf(GameStatus(env.platform()), fixture::kGameData)), "translated");
  EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::Removed);
  EXPECT_EQ(env.Snapshot(), original);
}

}  // namespace
