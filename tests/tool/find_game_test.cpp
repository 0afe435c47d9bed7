// vlmskf-rus given no folder: it finds the game where a store put it,
// under a home folder of the test's own.
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "game_fixture.h"
#include "recovery_check.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;
using tool_run::Outcome;

// Lays out Steam libraries and Heroic records under a scratch home, runs the tool there without a
// folder argument, and checks its exit status, its messages and, where a command might write, the
// archives. Game plants a copy and records its archive bytes, Libraries writes the list that leads
// to it, Run starts the tool with HOME pointing at the scratch home, and ExpectAll judges the
// archives against the recorded bytes. Game must therefore come before the Run it is to be judged
// by.
constexpr const char* kGameDir = "/steamapps/common/Velmoria Skyforge";

class FindGameTest : public ::testing::Test {
 protected:
  std::string Home() const { return scratch_.root() + "/home"; }

  void File(const std::string& path, const std::string& text) const {
    // An output stream creates no folders, so the parents come first; ones that already exist are
    // no error.
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // later Run starts the tool.
    std::ofstream(path, std::ios::binary) << text;
  }
  // Steam's list at root, naming each library; the first is root itself,
  // as Steam writes it.
  void Libraries(const std::string& root, const std::vector<std::string>& libraries) const {
    // Paths go into the quoted values unescaped, so they must hold no quote or backslash.
    std::string text = "\"libraryfolders\"\n{\n";
    for (size_t i = 0; i < libraries.size(); ++i)
      text += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + libraries[i] +
              "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t}\n\t}\n";
    File(root + "/steamapps/libraryfolders.vdf", text + "}\n");
  }
  // The game installed in library, its manifest beside it; its archives
  // kept to judge them later.
  std::string Game(const std::string& library) {
    // The manifest's installdir repeats the last part of kGameDir; change one and the other has to
    // follow.
    File(library + "/steamapps/appmanifest_1234560.acf",
         "\"AppState\"\n{\n\t\"appid\"\t\t\"1234560\"\n\t\"name\"\t\t\"Velmoria Skyforge\"\n"
         "\t\"installdir\"\t\t\"Velmoria Skyforge\"\n}\n");
    const std::string folder = library + kGameDir;
    games_.push_back(std::make_unique<fixture::GameFolder>(folder));
    games_.back()->AddGame(true);
    // Read before the tool has run, so these bytes are the untouched state that both Patched and
    // Original are judged against.
    for (const char* path : {fixture::kGameData, fixture::kSystemData, fixture::kDlc6})
      originals_[folder][path] = games_.back()->Read(path);
    return folder;
  }

  // Pass the string Game returned: the match is by spelling, and a folder that equals no root,
  // such as the same one reached through a link, checks nothing.
  void ExpectAll(const std::string& folder, Recovery state) {
    for (const auto& game : games_) {
      if (game->root() != folder) continue;
      for (const auto& [path, bytes] : originals_[folder])
        EXPECT_STREQ(ToString(Assess(*game, path, bytes)), ToString(state)) << folder << path;
    }
  }

  Outcome Run(const std::vector<std::string>& args) {
    tool_run::Launch launch;
    // Spawn drops inherited variables of the same names, so the real home and configuration of
    // whoever runs the tests stay out of the search.
    launch.variables = {"HOME=" + Home(), "XDG_CONFIG_HOME="};
    // Spawn changes to this folder unconditionally, and an empty path would keep the tool from
    // starting.
    launch.cwd = scratch_.root();
    return tool_run::Run(args, launch, scratch_.root());
  }

  // Declared first and so destroyed last, after the games that lie inside it.
  fixture::GameFolder scratch_;
  std::vector<std::unique_ptr<fixture::GameFolder>> games_;
  std::map<std::string, std::map<std::string, fixture::Bytes>> originals_;
};

// Each root lists a library elsewhere (an SD card's), which holds the game.
TEST_F(FindGameTest, FindsTheGameInTheLibraryEachSteamRootLists) {
  for (const char* root : {"/.local/share/Steam", "/.steam/steam",
                           "/.var/app/com.valvesoftware.Steam/.local/share/Steam",
                           "/snap/steam/common/.local/share/Steam"}) {
    SCOPED_TRACE(root);
    // Clears the previous round's root and list. Its game stays on the card, but nothing names it
    // any more, so one copy is found and not two.
    fs::remove_all(Home());
    fs::create_directories(Home() + root + "/steamapps/common/Other Game");
    // The root becomes part of the library's path, which gives each round a library of its own,
    // with a space in its name.
    const std::string game = Game(scratch_.root() + "/run/media/deck/SD card " + root);
    // Three steps up strip the game's folder, common and steamapps, which leaves the library
    // itself.
    Libraries(Home() + root, {Home() + root, fs::path(game).parent_path().parent_path().parent_path()});
    const Outcome status = Run({"status"});
    EXPECT_EQ(status.status, 0) << status.err;
    // Compares the first line with its break. With no break in the output, npos + 1 wraps to 0 and
    // the empty string fails the comparison.
    EXPECT_EQ(status.out.substr(0, status.out.find('\n') + 1), "Папка игры найдена: " + game + "\n");
  }
}

TEST_F(FindGameTest, InstallAndRemoveWithoutAFolderWorkInTheOneFound) {
  const std::string steam = Home() + "/.local/share/Steam";
  const std::string game = Game(steam);
  // The older link to Steam's folder is that folder, whether it is a root
  // or its list names it so: one copy, not two.
  fs::create_directories(Home() + "/.steam");
  // Game has already created the link's target. From here one copy can be reached by two paths.
  fs::create_directory_symlink(steam, Home() + "/.steam/steam");
  // The list names the root by its link, and also a SteamLibrary that is never created, which must
  // not stop the search.
  Libraries(steam, {Home() + "/.steam/steam", scratch_.root() + "/SteamLibrary"});
  const std::string shown = Home() + "/.steam/steam" + kGameDir;

  const Outcome install = Run({"install"});
  EXPECT_EQ(install.status, 0) << install.err;
  EXPECT_EQ(install.out, "Папка игры найдена: " + shown + "\nУстановка успешно завершена!\n");
  // Judged by the real path that Game recorded, not by the linked one the tool shows.
  ExpectAll(game, Recovery::Patched);

  const Outcome json = Run({"status", "--json"});
  EXPECT_EQ(json.status, 0);
  // With --json the found line moves to standard error, so standard output begins with the JSON
  // itself.
  EXPECT_EQ(json.err, "Папка игры найдена: " + shown + "\n");
  EXPECT_EQ(json.out.rfind("{\"archives\": [", 0), 0u);

  const Outcome remove = Run({"remove"});
  EXPECT_EQ(remove.status, 0) << remove.err;
  EXPECT_EQ(remove.out.substr(0, remove.out.find('\n') + 1), "Папка игры найдена: " + shown + "\n");
  ExpectAll(game, Recovery::Original);
}

TEST_F(FindGameTest, TwoCopiesAreListedAndNothingChanges) {
  const std::string steam = Home() + "/.local/share/Steam";
  const std::string first = Game(steam);
  const std::string second = Game(scratch_.root() + "/SteamLibrary");
  // Heroic's record of a GOG copy that is one of the two.
  File(Home() + "/.config/heroic/gog_store/installed.json",
       "{\"installed\":[{\"platform\":\"windows\",\"install_path\":\"" + second + "\",\"is_dlc\":false}]}");
  // The second copy is now named by both Steam's list and Heroic's record, yet the message below
  // must show it once.
  Libraries(steam, {steam, scratch_.root() + "/SteamLibrary"});
  fs::remove(steam + "/steamapps/appmanifest_1234560.acf");  // found by its folder alone

  for (const char* command : {"install", "remove", "status"}) {
    SCOPED_TRACE(command);
    const Outcome outcome = Run({command});
    EXPECT_EQ(outcome.status, 64);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "Игра найдена в нескольких папках:\n  " + first + "\n  " + second +
                               "\nНичего не изменено. Укажите нужную папку: vlmskf-rus " + command + " ПАПКА\n");
  }
  ExpectAll(first, Recovery::Original);
  ExpectAll(second, Recovery::Original);
  // Unchanged archives alone would not reveal a backup left behind by an install that stopped
  // late.
  EXPECT_FALSE(fs::exists(first + "/data/GAME00000.pac.jbak"));
}

TEST_F(FindGameTest, NoneFoundSaysWhereItLookedAndHowToGiveTheFolder) {
  const std::string steam = Home() + "/.local/share/Steam";
  // The second library is never created on disk, but the message must still name it among the
  // places looked at.
  Libraries(steam, {steam, scratch_.root() + "/empty library"});
  fs::create_directories(steam + "/steamapps/common/Other Game");
  File(Home() + "/.config/heroic/gog_store/installed.json", "{\"installed\": [");  // cut short

  const Outcome outcome = Run({"install"});
  EXPECT_EQ(outcome.status, 64);
  EXPECT_EQ(outcome.out, "");
  const std::string h = Home();
  // The whole text is compared, so order counts: the Steam root and its listed library, the other
  // three roots, then the four Heroic files, absent ones included. The root appears once though
  // its own list names it again, and the cut-short record is listed like the rest.
  EXPECT_EQ(outcome.err,
            "Папка игры не указана, а сам русификатор игру не нашёл. Он искал VelmoriaSkyforge.exe в библиотеках "
            "Steam и в записях Heroic о его играх GOG и Epic; вот что он смотрел:\n"
            "  " + steam + "\n"
            "  " + scratch_.root() + "/empty library\n"
            "  " + h + "/.steam/steam\n"
            "  " + h + "/.var/app/com.valvesoftware.Steam/.local/share/Steam\n"
            "  " + h + "/snap/steam/common/.local/share/Steam\n"
            "  " + h + "/.config/heroic/gog_store/installed.json\n"
            "  " + h + "/.config/heroic/legendaryConfig/legendary/installed.json\n"
            "  " + h + "/.var/app/com.heroicgameslauncher.hgl/config/heroic/gog_store/installed.json\n"
            "  " + h + "/.var/app/com.heroicgameslauncher.hgl/config/heroic/legendaryConfig/legendary/installed.json\n"
            "Укажите папку игры, в которой лежит VelmoriaSkyforge.exe (в Steam её открывает «Управление», "
            "«Просмотреть локальные файлы»): vlmskf-rus install ПАПКА\n");
}

}  // namespace
