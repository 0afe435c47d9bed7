/*
 * Checks that what CheckSets reports before an install agrees with what LockedInstall then does to
 * the same folder. The first two tests take the report, run the install and compare the archive's
 * growth with the reported byte count. The last one breaks one thing at a time and reads the
 * report alone. Reports are addressed by position: 0 for the game data, 1 for the system data, 2
 * for DLC 6.
 */
#include "set_check.h"

#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "install.h"
#include "locked_run.h"
#include "test_env.h"

using fixture::Bytes;

namespace {

class SetCheckTest : public ::testing::Test {
 protected:
  TestEnv env{ShippedSets(SETS_DIR)};
};

TEST_F(SetCheckTest, TheShippedSetsFitTheGameAndAppendWhatTheInstallAppends) {
  env.folder.AddGame(true);
  // Compared again right after CheckSets, so a check that writes to the folder fails here.
  const auto before = env.Snapshot();
  const std::vector<SetCheck> checks = CheckSets(env.platform());
  EXPECT_EQ(env.Snapshot(), before);
  EXPECT_TRUE(AllApplied(checks));

  const std::pair<int, const char*> expected[] = {
      {129, fixture::kGameData}, {130, fixture::kSystemData}, {135, fixture::kDlc6}};
  ASSERT_EQ(checks.size(), 3u);
  std::vector<uint64_t> lengths;
  for (size_t i = 0; i < checks.size(); ++i) {
    EXPECT_EQ(checks[i].set_number, expected[i].first);
    EXPECT_EQ(checks[i].archive_path, expected[i].second);
    EXPECT_EQ(checks[i].archive, SetCheck::Archive::Present);
    EXPECT_TRUE(checks[i].skipped.empty());
    EXPECT_TRUE(checks[i].by_name.empty());
    // Taken before the install, since the growth below is measured from these lengths.
    lengths.push_back(env.folder.Read(expected[i].second).size());
  }
  EXPECT_EQ(checks[0].replacements, 193u);
  EXPECT_EQ(checks[1].replacements, 4u);
  EXPECT_EQ(checks[2].replacements, 2u);

  ASSERT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
  for (size_t i = 0; i < checks.size(); ++i)
    EXPECT_EQ(env.folder.Read(expected[i].second).size(), lengths[i] + checks[i].appended)
        << expected[i].second;
}

TEST_F(SetCheckTest, NamesTheReplacementsThatGoByNameOrAreSkipped) {
  env.folder.AddGame(false);
  std::vector<fixture::Entry> entries = fixture::GameDataEntries();
  // Replacement 0 still stores target 304, but its name now stands at 305, so it must follow the
  // name; replacement 1 goes the other way, to 304.
  std::swap(entries[304].name, entries[305].name);  // scripts 0001 and 0002
  // Entry 496 is 304 + 192, the target of replacement 192; with no exact name left to match, that
  // one is skipped.
  entries[496].name = "event\\script\\0193\\main.CL3";  // case matters
  env.folder.Write(fixture::kGameData, fixture::MakeArchive(entries, 1));

  const std::vector<SetCheck> checks = CheckSets(env.platform());
  const SetCheck& game = checks[0];
  ASSERT_EQ(game.by_name.size(), 2u);
  EXPECT_EQ(game.by_name[0].index, 0u);
  EXPECT_EQ(game.by_name[0].name, fixture::ScriptName(1));
  EXPECT_EQ(game.by_name[0].stored_target, 304u);
  EXPECT_EQ(game.by_name[0].applied_to, 305u);
  EXPECT_EQ(game.by_name[1].applied_to, 304u);
  ASSERT_EQ(game.skipped.size(), 1u);
  EXPECT_EQ(game.skipped[0].index, 192u);
  EXPECT_EQ(game.skipped[0].name, fixture::ScriptName(193));
  EXPECT_FALSE(AllApplied(checks));

  // The skipped replacement appends nothing.
  Bytes before = env.folder.Read(fixture::kGameData);
  // A skipped replacement does not fail the install, though AllApplied is false.
  ASSERT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
  EXPECT_EQ(env.folder.Read(fixture::kGameData).size(), before.size() + game.appended);
}

TEST(SetCheck, SaysWhatWouldStopTheInstall) {
  struct Case {
    const char* what;
    std::function<void(TestEnv&)> make;
    // Index of the report that the expected values below describe.
    size_t check;
    SetCheck::Archive archive;
    bool set_readable;
    bool too_large;
  };
  const Case cases[] = {
      {"no DLC 6 archive", [](TestEnv&) {}, 2, SetCheck::Archive::Absent, true, false},
      {"no system data archive", [](TestEnv& env) { env.folder.Remove(fixture::kSystemData); }, 1,
       SetCheck::Archive::Absent, true, false},
      {"a damaged system table",
       [](TestEnv& env) { env.folder.Write(fixture::kSystemData, Bytes(12, 0)); }, 1,
       SetCheck::Archive::Unreadable, true, false},
      {"set 130 missing", [](TestEnv& env) { env.sets().erase(130); }, 1,
       SetCheck::Archive::Present, false, false},
      {"a system archive near 4 GiB (sparse)",
       [](TestEnv& env) {
         // Grows the file to 4294967195 bytes, 100 short of the 32-bit maximum. The table at its
         // start stays intact, so the archive still counts as present.
         ASSERT_EQ(truncate(env.folder.HostPath(fixture::kSystemData).c_str(), 0xFFFFFFFFll - 100), 0);
       },
       1, SetCheck::Archive::Present, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestEnv env{ShippedSets(SETS_DIR)};
    // Leaves DLC 6 out in every case, so a false AllApplied comes from the system data's report.
    env.folder.AddGame(false);
    c.make(env);
    const std::vector<SetCheck> checks = CheckSets(env.platform());
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(checks[c.check].archive, c.archive);
    EXPECT_EQ(checks[c.check].set_readable, c.set_readable);
    EXPECT_EQ(checks[c.check].too_large, c.too_large);
    // Only a missing DLC archive leaves the install whole.
    EXPECT_EQ(AllApplied(checks), c.check == 2);
  }
}

}  // namespace
