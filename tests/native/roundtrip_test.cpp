/*
 * Runs install and remove end to end over games generated from seeds counting up from 1. The first
 * test snapshots a folder, installs, removes, and compares the folder with the snapshot, then
 * repeats the remove through a recorder. The second gives the same archives and sets to a folder
 * and to an in-memory host and compares their bytes after install. Each seed gets its own
 * environment, so the passes share only the running totals.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "recovery_check.h"
#include "generated_game.h"
#include "install.h"
#include "locked_run.h"
#include "memory_platform.h"
#include "recording_platform.h"
#include "restore.h"
#include "test_env.h"

namespace {

constexpr uint32_t kGames = 200;

bool AnyBackup(const std::map<std::string, fixture::Bytes>& files) {
  // The size test must come first: size() is unsigned, so size() - 5 would wrap on a shorter path.
  // For "a.jbak", 6 characters, the compare starts at index 1.
  for (const auto& [path, bytes] : files)
    if (path.size() >= 5 && path.compare(path.size() - 5, 5, ".jbak") == 0) return true;
  return false;
}

// Over generated games: install, then remove, gives every archive back byte
// for byte and leaves nothing behind; a second remove attempts nothing.
TEST(RoundTrip, InstallThenRemoveGivesEveryArchiveBack) {
  // Summed over the seeds so the checks after the loop can show that the generator produced each
  // case at least once.
  int with_dlc6 = 0, hits = 0, misses = 0, repeats = 0, wrong_indices = 0;
  for (uint32_t seed = 1; seed <= kGames; ++seed) {
    const fixture::GeneratedGame game = fixture::GenerateGame(seed);
    SCOPED_TRACE("game seed " + std::to_string(seed));
    with_dlc6 += game.dlc6;
    hits += game.hits;
    misses += game.misses;
    repeats += game.repeats;
    wrong_indices += game.wrong_indices;

    TestEnv env{game.sets};
    game.WriteTo(env.folder);
    // Taken after the game is written and before install, as both later comparisons use it as the
    // baseline.
    const auto before = env.Snapshot();
    const auto originals = game.Originals();

    ASSERT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
    EXPECT_TRUE(env.platform().messages.empty());
    for (const auto& [path, original] : originals)
      ASSERT_EQ(Assess(env.folder, path, original), Recovery::Patched) << path;

    EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::Removed);
    EXPECT_TRUE(env.platform().messages.empty());
    const auto after = env.Snapshot();
    // Checked apart from the equality below, which would still hold if a backup were in both
    // snapshots.
    EXPECT_FALSE(AnyBackup(after));
    EXPECT_EQ(after, before);

    // Wraps the same platform, so this remove meets the state the first one left.
    RecordingPlatform recorder(env.platform());
    EXPECT_EQ(LockedRemove(recorder), RemoveResult::NothingInstalled);
    for (const char* change : {"open-update", "create", "write", "set-length", "delete"})
      EXPECT_TRUE(recorder.Only(change).empty()) << "the second remove changed a file: " << change;
    EXPECT_EQ(env.Snapshot(), before);
    // EXPECT failures don't end the loop, so this stops at the first failing seed. The totals then
    // cover only the seeds run so far.
    if (HasFatalFailure() || HasFailure()) break;
  }
  EXPECT_GT(with_dlc6, 0);
  // With 200 games the count must lie from 1 to 199, so games with and without it both occur.
  EXPECT_LT(with_dlc6, int(kGames));
  for (int kind : {hits, misses, repeats, wrong_indices}) EXPECT_GT(kind, 0);
  RecordProperty("games_generated", int(kGames));
  RecordProperty("games_with_dlc6", with_dlc6);
  RecordProperty("replacements_hit", hits);
  RecordProperty("replacements_missing", misses);
  RecordProperty("replacements_repeated", repeats);
  RecordProperty("replacements_wrong_index", wrong_indices);
  std::printf("round trip: %u games generated (%d with DLC 6); replacements: %d hit, %d miss, "
              "%d repeat, %d wrong index\n",
              kGames, with_dlc6, hits, misses, repeats, wrong_indices);
}

// The fuzz targets run the core on files in memory; for the core, those
// must behave as files in a real folder do.
TEST(RoundTrip, TheInMemoryHostAgreesWithARealFolder) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    const fixture::GeneratedGame game = fixture::GenerateGame(seed);
    SCOPED_TRACE("game seed " + std::to_string(seed));
    TestEnv env{game.sets};
    game.WriteTo(env.folder);
    MemoryPlatform memory;
    memory.embedded = game.sets;
    for (const fixture::GeneratedArchive& a : game.archives) memory.Put(a.path, a.bytes);

    ASSERT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
    ASSERT_EQ(LockedInstall(memory), InstallResult::Installed);
    for (const fixture::GeneratedArchive& a : game.archives) {
      const std::string backup = a.path + ".jbak";
      EXPECT_EQ(memory.Get(a.path).bytes, env.folder.Read(a.path)) << a.path;
      EXPECT_EQ(memory.Get(backup).bytes, env.folder.Read(backup)) << backup;
    }
    // Only the in-memory host is removed here, so its archives are compared with the generated
    // bytes, not the folder.
    EXPECT_EQ(LockedRemove(memory), RemoveResult::Removed);
    for (const fixture::GeneratedArchive& a : game.archives) {
      EXPECT_EQ(memory.Get(a.path).bytes, a.bytes) << a.path;
      EXPECT_FALSE(memory.Has(a.path + ".jbak")) << a.path;
    }
  }
}

}  // namespace
