// Lays out a sample game folder in the game's formats: the executable, the
// game and system data archives and, with --dlc6, the DLC 6 archive, with
// entries at the numbers the shipped translation replaces.
#include <cstdio>
#include <cstring>
#include <exception>

#include "game_fixture.h"

static int Usage() {
  std::fprintf(stderr, "usage: make_game FOLDER [--dlc6]\n");
  return 2;
}

int main(int argc, char** argv) {
  bool dlc6 = false;
  const char* folder = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dlc6") == 0)
      dlc6 = true;
    else if (!folder)
      folder = argv[i];
    else
      return Usage();
  }
  if (!folder) return Usage();
  try {
    fixture::GameFolder game(folder);
    game.AddGame(dlc6);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_game: %s\n", e.what());
    return 1;
  }
  return 0;
}
