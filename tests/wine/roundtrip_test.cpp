#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "archive_check.h"
#include "cp1251.h"
#include "generated_game.h"
#include "install.h"
#include "recording_platform.h"
#include "restore.h"
#include "win32_api.h"
#include "win32_platform.h"

namespace {

constexpr uint32_t kGames = 200;

// The real Win32 host, serving a generated game's sets as its embedded
// data and keeping its messages.
class GameHost : public Win32Platform {
 public:
  explicit GameHost(const std::map<int, fixture::Bytes>& sets) : sets_(sets) {}
  std::optional<ByteView> EmbeddedData(int number) override {
    auto it = sets_.find(number);
    if (it == sets_.end()) return std::nullopt;
    return ByteView{it->second.data(), it->second.size()};
  }
  void Message(std::string_view text_1251) override { messages.emplace_back(text_1251); }
  void ShowFileError(const FileError& error) override {
    messages.push_back(cp1251::FromUtf16(error.Message()));
  }

  std::vector<std::string> messages;

 private:
  const std::map<int, fixture::Bytes>& sets_;
};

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
    GameHost host(game.sets);
    InGameFolder current(host, folder);

    ASSERT_EQ(InstallTranslation(host), InstallResult::Installed);
    for (const fixture::GeneratedArchive& a : game.archives)
      ASSERT_EQ(Classify(folder, a.path, a.bytes), ArchiveState::Patched) << a.path;

    EXPECT_TRUE(RemoveTranslation(host));
    EXPECT_TRUE(host.messages.empty());
    for (const fixture::GeneratedArchive& a : game.archives) {
      EXPECT_EQ(folder.Read(a.path), a.bytes) << a.path;
      EXPECT_FALSE(folder.Exists(a.path + ".jbak")) << a.path;
    }
    EXPECT_FALSE(host.FileExists(std::string(".\\data\\*.jbak")));
    EXPECT_FALSE(host.FileExists(std::string(".\\DLC\\VSKFDLC000000006\\*.jbak")));

    RecordingPlatform recorder(host);
    EXPECT_TRUE(RemoveTranslation(recorder));
    EXPECT_EQ(recorder.Only("exists").size(), recorder.log.size()) << "the second remove opened a file";
    if (HasFailure()) break;
  }
  RecordProperty("games_generated", int(kGames));
  std::printf("round trip under Wine: %u games generated (%d with DLC 6)\n", kGames, with_dlc6);
}

}  // namespace
