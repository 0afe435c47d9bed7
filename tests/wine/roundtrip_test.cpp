#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "recovery_check.h"
#include "cp1251.h"
#include "generated_game.h"
#include "install.h"
#include "locked_run.h"
#include "quiet_host.h"
#include "recording_platform.h"
#include "restore.h"
#include "win32_api.h"
#include "win32_platform.h"

namespace {

constexpr uint32_t kGames = 200;

// Keeps the current directory of the test, so that each game folder can be
// removed once its run is over.
class InGameFolder {
 public:
  InGameFolder(Platform& host, const fixture::GameFolder& folder) {
    wchar_t previous[MAX_PATH];
    previous_.assign(previous, GetCurrentDirectoryW(MAX_PATH, previous));
    host.SetCurrentDirectory(cp1251::Utf8ToUtf16(folder.root()));
  }
  ~InGameFolder() { SetCurrentDirectoryW(previous_.c_str()); }

 private:
  std::wstring previous_;
};

// The round trip over generated games, against the product's own host:
// install then remove gives every archive back byte for byte and leaves no
// backup; a second remove opens nothing.
TEST(RoundTripUnderWine, InstallThenRemoveGivesEveryArchiveBack) {
  int with_dlc6 = 0;
  for (uint32_t seed = 1; seed <= kGames; ++seed) {
    const fixture::GeneratedGame game = fixture::GenerateGame(seed);
    SCOPED_TRACE("game seed " + std::to_string(seed));
    with_dlc6 += game.dlc6;
    fixture::GameFolder folder;
    game.WriteTo(folder);
    QuietHost host(game.sets);
    InGameFolder current(host, folder);

    ASSERT_EQ(LockedInstall(host), InstallResult::Installed);
    for (const fixture::GeneratedArchive& a : game.archives)
      ASSERT_EQ(Assess(folder, a.path, a.bytes), Recovery::Patched) << a.path;

    EXPECT_EQ(LockedRemove(host), RemoveResult::Removed);
    EXPECT_TRUE(host.messages.empty());
    for (const fixture::GeneratedArchive& a : game.archives) {
      EXPECT_EQ(folder.Read(a.path), a.bytes) << a.path;
      EXPECT_FALSE(folder.Exists(a.path + ".jbak")) << a.path;
    }
    EXPECT_FALSE(host.FileExists(std::string(".\\data\\*.jbak")));
    EXPECT_FALSE(host.FileExists(std::string(".\\DLC\\VSKFDLC000000006\\*.jbak")));

    RecordingPlatform recorder(host);
    EXPECT_EQ(LockedRemove(recorder), RemoveResult::NothingInstalled);
    for (const char* change : {"open-update", "create", "write", "set-length", "delete"})
      EXPECT_TRUE(recorder.Only(change).empty()) << "the second remove changed a file: " << change;
    if (HasFailure()) break;
  }
  RecordProperty("games_generated", int(kGames));
  std::printf("round trip under Wine: %u games generated (%d with DLC 6)\n", kGames, with_dlc6);
}

}  // namespace
