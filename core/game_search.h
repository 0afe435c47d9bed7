#pragma once

#include <string>
#include <vector>

#include "platform.h"

// Where the stores on this machine keep their records, as the host finds
// them: the registry and %ProgramData% on Windows, the home folder on
// Linux. Host paths; a store that is not there is simply not found.
struct StorePlaces {
  // Steam's own folders, each a library, and the roots of the
  // libraries its libraryfolders.vdf lists.
  std::vector<std::u16string> steam_roots;
  // Folders a store names as the game's own (GOG's registry entries).
  std::vector<std::u16string> game_folders;
  // Folders of Epic's *.item manifests, whose InstallLocation is the
  // game's folder.
  std::vector<std::u16string> epic_manifests;
  // JSON records whose install_path members are games' folders (Heroic's
  // of its GOG and Epic games).
  std::vector<std::u16string> install_records;
};

struct GameSearch {
  // Every folder found that holds the game executable, each once, in the
  // order of StorePlaces: Steam (root by root, each root's libraries in
  // its file's order, then the root), then the stores' own folders, then
  // Epic's manifests, then the records.
  std::vector<std::u16string> found;
  // Every library, folder and record looked at, there or not, for a
  // player who is told the game was not found.
  std::vector<std::u16string> looked_in;
};

// Reads the stores' records and the folders they name, never writes.
// Whatever does not open, is too large, is not whole or names nothing
// usable is passed over in silence, and every read and listing is
// bounded, so a damaged store costs a player nothing but the time of a
// few small reads.
GameSearch FindGame(FileSystem& files, const StorePlaces& places);
