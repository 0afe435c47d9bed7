// Lays out a sample game folder in the game's formats: the executable, the
// game and system data archives and, with --dlc6, the DLC 6 archive, with
// entries at the numbers the shipped translation replaces.
//
// For the benchmark, --entries N grows the game-data archive's table to N
// entries, and --moved puts the entries that the translation replaces at
// the end of every table, as a game update that moves them would, so that
// none of the numbers stored in the sets is right any more.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "game_fixture.h"

namespace {

constexpr char kUsage[] =
    "usage: make_game FOLDER [--dlc6] [--entries N] [--moved]\n"
    "Makes FOLDER a sample game folder: the executable, the game and system data archives\n"
    "  --dlc6       and the DLC 6 archive\n"
    "  --entries N  the game data archive's table grown to N entries\n"
    "  --moved      the entries the translation replaces at the end of every table\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// The entries in [first, last) go to the end of the table, in their order.
void MoveToEnd(std::vector<fixture::Entry>& entries, size_t first, size_t last) {
  std::rotate(entries.begin() + first, entries.begin() + last, entries.end());
}

}  // namespace

int main(int argc, char** argv) {
  bool dlc6 = false, moved = false;
  size_t entries = 0;
  const char* folder = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--dlc6") == 0)
      dlc6 = true;
    else if (std::strcmp(argv[i], "--moved") == 0)
      moved = true;
    else if (std::strcmp(argv[i], "--entries") == 0 && i + 1 < argc)
      entries = std::strtoul(argv[++i], nullptr, 10);
    else if (!folder && argv[i][0] != '-')
      folder = argv[i];
    else
      return Usage();
  }
  if (!folder) return Usage();
  try {
    fixture::GameFolder game(folder);
    game.AddGame(dlc6);
    if (entries == 0 && !moved) return 0;
    std::vector<fixture::Entry> game_data = fixture::GameDataEntries();
    for (size_t i = game_data.size(); i < entries; ++i)
      game_data.push_back({"event\\misc\\file" + std::to_string(i), fixture::Bytes(16 + i % 23, 0x5A)});
    std::vector<fixture::Entry> system_data = fixture::SystemDataEntries();
    if (moved) {
      MoveToEnd(game_data, 304, 497);
      MoveToEnd(system_data, 390, 393);
      MoveToEnd(system_data, 166, 167);
    }
    game.Write(fixture::kGameData, fixture::MakeArchive(game_data, 1));
    game.Write(fixture::kSystemData, fixture::MakeArchive(system_data, 2));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_game: %s\n", e.what());
    return 1;
  }
  return 0;
}
