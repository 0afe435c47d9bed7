// The search for the game where a store installed it, on real folders
// through the POSIX host.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "cp1251.h"
#include "game_fixture.h"
#include "game_search.h"
#include "posix_platform.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a new fixture object, so it starts from its own scratch folder, lays out the
// stores' files there with the helpers below, and then runs the search through platform_. The
// helpers take paths relative to that folder; Host turns them into the absolute UTF-16 paths the
// search is given and answers with.
class GameSearchTest : public ::testing::Test {
 protected:
  std::string At(const std::string& relative) const { return scratch_.root() + "/" + relative; }

  // The parent folders are made first because an ofstream does not create them, and its failure
  // would go unnoticed here. Binary mode keeps the bytes as given, which the tests with broken
  // UTF-8 and a zero byte rely on.
  void File(const std::string& relative, const std::string& text) const {
    fs::create_directories(fs::path(At(relative)).parent_path());
    std::ofstream(At(relative), std::ios::binary) << text;
  }
  // A folder that holds the game executable.
  void Game(const std::string& relative) const { File(relative + "/VelmoriaSkyforge.exe", "MZ"); }
  // Writes the manifest alone, not the game folder it names, so a test can let it point at a
  // folder that does not exist.
  void Manifest(const std::string& library, const std::string& id, const std::string& dir) const {
    File(library + "/steamapps/appmanifest_" + id + ".acf",
         "\"AppState\"\n{\n\t\"appid\"\t\t\"" + id + "\"\n\t\"installdir\"\t\t\"" + dir + "\"\n}\n");
  }
  // Writes the newer form of the list: a numbered block for each library, counted from "0", with a
  // "path" key inside. The paths go in as given, unescaped, so callers pass absolute ones from At.
  void Libraries(const std::string& root, const std::vector<std::string>& paths) const {
    std::string text = "\"libraryfolders\"\n{\n";
    for (size_t i = 0; i < paths.size(); ++i)
      text += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + paths[i] + "\"\n\t}\n";
    File(root + "/steamapps/libraryfolders.vdf", text + "}\n");
  }

  std::u16string Host(const std::string& relative) const { return cp1251::Utf8ToUtf16(At(relative)); }
  // Keeps the order of its argument, so comparing its result with found or looked_in checks the
  // order as well as the contents.
  std::vector<std::u16string> Hosts(const std::vector<std::string>& relatives) const {
    std::vector<std::u16string> out;
    for (const std::string& r : relatives) out.push_back(Host(r));
    return out;
  }

  GameSearch Find(const StorePlaces& places) { return FindGame(platform_, places); }

  fixture::GameFolder scratch_;
  PosixPlatform platform_;
};

TEST_F(GameSearchTest, FindsTheGameInALibraryTheRootListsByItsManifest) {
  Libraries("steam", {At("steam"), At("sd card")});
  Manifest("steam", "10", "Other Game");
  // Here the executable lies one level deeper, in bin, so the folder the manifest names does not
  // hold it and must not be taken for the game.
  Game("steam/steamapps/common/Other Game/bin");
  Manifest("sd card", "1234560", "Velmoria Skyforge");
  Game("sd card/steamapps/common/Velmoria Skyforge");

  const GameSearch search = Find({.steam_roots = {Host("steam")}});
  EXPECT_EQ(search.found, Hosts({"sd card/steamapps/common/Velmoria Skyforge"}));
  // The root is listed by its own file and searched once.
  EXPECT_EQ(search.looked_in, Hosts({"steam", "sd card"}));
}

// The older list, in config/, with the path as the numbered key's value.
TEST_F(GameSearchTest, ReadsTheOlderListAndLooksThroughCommonWhenNoManifestNamesTheGame) {
  // ContentStatsID stands among the numbered keys, and its value "-1" must not pass for a library.
  File("steam/config/libraryfolders.vdf",
       "\"LibraryFolders\"\n{\n\t\"ContentStatsID\"\t\t\"-1\"\n\t\"1\"\t\t\"" + At("lib") + "\"\n}\n");
  Manifest("lib", "20", "Gone");  // names a folder that is not there
  // No manifest names this folder, so only a look through common finds it. The manifest above,
  // which leads nowhere, must not keep the search from that look.
  Game("lib/steamapps/common/velmoria copied by hand");

  EXPECT_EQ(Find({.steam_roots = {Host("steam")}}).found,
            Hosts({"lib/steamapps/common/velmoria copied by hand"}));
}

TEST_F(GameSearchTest, GivesEveryCopyOnceInTheStoresOrder) {
  // The list leaves out the root itself. The root is still searched, but after the libraries it
  // lists, which is why B comes before A in the expected result.
  Libraries("steam", {At("lib")});
  Game("steam/steamapps/common/A");
  Game("lib/steamapps/common/B");
  Game("gog/Velmoria");
  Game("epic games/Velmoria");
  File("epic/ABCDEF.item", "{\"InstallLocation\": \"" + At("epic games/Velmoria") + "\"}");
  // Names copy A, which the Steam root already yields, so a second store's record for the same
  // folder must add nothing.
  File("epic/other.item", "{\"InstallLocation\": \"" + At("steam/steamapps/common/A") + "\"}");
  Game("heroic/Velmoria");
  File("heroic.json", "{\"installed\":[{\"install_path\":\"" + At("heroic/Velmoria") + "\"}]}");

  // The same root is given again with a trailing slash, and lib is both listed by steam and given
  // as a root. Five copies must come back, one for each folder that holds the game.
  StorePlaces places{.steam_roots = {Host("steam"), Host("steam/"), Host("lib")},
                     .game_folders = {Host("gog/Velmoria")},
                     .epic_manifests = {Host("epic")},
                     .install_records = {Host("heroic.json")}};
  EXPECT_EQ(Find(places).found, Hosts({"lib/steamapps/common/B", "steam/steamapps/common/A", "gog/Velmoria",
                                       "epic games/Velmoria", "heroic/Velmoria"}));
}

TEST_F(GameSearchTest, PassesOverWhatIsDamagedMissingOrNoFile) {
  // A library list that is a pipe nobody writes, manifests that are a
  // folder, cut, huge or name a link that loops, a library not in UTF-8,
  // one that is not there, a common folder that is a file.
  fs::create_directories(At("steam/steamapps"));
  // Opening a pipe for reading waits until someone opens it for writing, so a search that opened
  // this one plainly would hang the test instead of failing it. The root must still be searched
  // without its list.
  ASSERT_EQ(mkfifo(At("steam/steamapps/libraryfolders.vdf").c_str(), 0644), 0);
  Libraries("root2", {At("missing"), At("root2") + "\xff\xfe", At("flat")});
  File("flat/steamapps/common", "not a folder");
  fs::create_directories(At("steam/steamapps/appmanifest_1.acf"));
  File("steam/steamapps/appmanifest_2.acf", "\"AppState\"\n{\n\t\"installdir\"\t\t\"Velm");
  // The text before the padding is well formed; 5 << 20 adds 5,242,880 spaces behind it.
  File("steam/steamapps/appmanifest_3.acf", "\"AppState\" { \"installdir\" \"loop\" }" + std::string(5 << 20, ' '));
  fs::create_directories(At("steam/steamapps/common"));
  // The link's target is its own name, so resolving it ends in an error and never reaches a
  // folder. Its parent, common, has to exist before the link can be made.
  fs::create_directory_symlink("loop", At("steam/steamapps/common/loop"));
  Game("steam/steamapps/common/Velmoria");
  File("epic/bad.item", "{\"InstallLocation\": \"\xff\"}");
  // A record past any store's size, naming a copy that is there.
  Game("huge/Velmoria");
  // The copy it names is real, so reading this record would put a second entry into found and fail
  // the test.
  File("epic/huge.item", "{\"InstallLocation\": \"" + At("huge/Velmoria") + "\"}" + std::string(5 << 20, ' '));
  // The count constructor is needed for a file of one zero byte: the literal "\0" would become an
  // empty string.
  File("heroic.json", std::string(1, '\0'));

  // Also passes an empty game folder, and heroic.json, a plain file, where a folder of manifests
  // is expected.
  const GameSearch search = Find({.steam_roots = {Host("steam"), Host("root2")},
                                  .game_folders = {Host("missing"), u""},
                                  .epic_manifests = {Host("epic"), Host("heroic.json")},
                                  .install_records = {Host("heroic.json"), Host("missing/x.json")}});
  EXPECT_EQ(search.found, Hosts({"steam/steamapps/common/Velmoria"}));
}

// Places that do not exist are still named in looked_in, in search order: the libraries of the
// first root, the next root, then the install record. The root that lists itself appears once.
TEST_F(GameSearchTest, NothingFoundSaysWhereItLooked) {
  Libraries("steam", {At("steam"), At("lib")});
  const GameSearch search = Find({.steam_roots = {Host("steam"), Host("nowhere")},
                                  .install_records = {Host("heroic.json")}});
  EXPECT_TRUE(search.found.empty());
  EXPECT_EQ(search.looked_in, Hosts({"steam", "lib", "nowhere", "heroic.json"}));
}

}  // namespace
