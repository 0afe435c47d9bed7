#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game_fixture.h"

// Random game folders for properties that must hold for every game, not
// only for the shipped layout: entry counts, names (Cyrillic, duplicates,
// case variants), sizes and every byte the installer must preserve are
// drawn from a seed, and so are the replacement sets, whose records hit
// their entry, miss the archive, repeat a name or carry the wrong index.
namespace fixture {

struct GeneratedArchive {
  std::string path;
  Bytes bytes;
  Bytes set;           // a replacement set for it
  int set_number = 0;  // the embedded set the install uses; 0 for none
};

struct GeneratedGame {
  uint32_t seed = 0;
  bool dlc6 = false;
  std::vector<GeneratedArchive> archives;
  std::map<int, Bytes> sets;  // the embedded data: 129 to 135

  // What the sets hold, summed over the archives.
  int hits = 0, misses = 0, repeats = 0, wrong_indices = 0;

  // The executable and every archive, by path.
  std::map<std::string, Bytes> Files() const;
  void WriteTo(const GameFolder& folder) const;
  std::map<std::string, Bytes> Originals() const;
};

// The game data and system data archives, the DLC 6 archive for about half
// of the seeds, and with others_too the second game data and DLC 7
// archives, which only the uninstall knows (their sets are not embedded).
GeneratedGame GenerateGame(uint32_t seed, bool others_too = false);

}  // namespace fixture
