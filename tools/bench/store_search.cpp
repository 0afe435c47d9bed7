// How long vlmskf-rus takes to find the game when it is given no folder:
// a home whose Steam lists a dozen libraries, each holding other games
// with their manifests, the game in the last one, and Heroic's records
// beside. Prints the median and the longest of many searches, warm.
//
//   store_search WORK   (WORK is made and left for the caller to remove)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "find_game.h"
#include "posix_platform.h"

namespace {

namespace fs = std::filesystem;

// kRuns is odd, so the sorted times have one true middle: of 201, the element at index 100, with
// 100 on either side.
constexpr int kLibraries = 12;
constexpr int kOtherGames = 10;
constexpr int kRuns = 201;

// Makes the missing parent folders first, since an ofstream creates only the file itself. A file
// already there is overwritten, so a WORK used before gets the same contents again.
void File(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string Manifest(int id, const std::string& dir) {
  return "\"AppState\"\n{\n\t\"appid\"\t\t\"" + std::to_string(id) + "\"\n\t\"Universe\"\t\t\"1\"\n\t\"name\"\t\t\"" +
         dir + "\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"" + dir +
         "\"\n\t\"SizeOnDisk\"\t\t\"1234567890\"\n\t\"InstalledDepots\"\n\t{\n\t\t\"" + std::to_string(id + 1) +
         "\"\n\t\t{\n\t\t\t\"manifest\"\t\t\"8123456789012345678\"\n\t\t\t\"size\"\t\t\"1234567890\"\n\t\t}\n\t}\n}\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: store_search WORK\n");
    return 2;
  }
  // Made absolute because this path goes into the library list and into the places searched, where
  // a relative one would depend on the current folder.
  const std::string home = fs::absolute(argv[1]).string();
  const std::string steam = home + "/.local/share/Steam";
  std::string list = "\"libraryfolders\"\n{\n";
  for (int l = 0; l < kLibraries; ++l) {
    // Library 0 is the Steam folder itself; the others lie on disks of their own, disk1 to disk11.
    const std::string library = l == 0 ? steam : home + "/media/disk" + std::to_string(l) + "/SteamLibrary";
    list += "\t\"" + std::to_string(l) + "\"\n\t{\n\t\t\"path\"\t\t\"" + library +
            "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t}\n\t}\n";
    for (int g = 0; g < kOtherGames; ++g) {
      // Steps of 1000 per library and 10 per game keep the numbers apart while kOtherGames is at
      // most 100: library 11, game 9 gives 111090. The depot number in the manifest, id + 1, never
      // meets another game's id.
      const int id = 100000 + 1000 * l + 10 * g;
      const std::string dir = "Other Game " + std::to_string(id);
      File(library + "/steamapps/appmanifest_" + std::to_string(id) + ".acf", Manifest(id, dir));
      fs::create_directories(library + "/steamapps/common/" + dir);
    }
  }
  File(steam + "/steamapps/libraryfolders.vdf", list + "}\n");
  // Must spell the same path as the loop does for its last library, or the game would lie in a
  // folder the list does not name. This holds for kLibraries of 2 or more, as library 0 has
  // another path.
  const std::string last = home + "/media/disk" + std::to_string(kLibraries - 1) + "/SteamLibrary";
  File(last + "/steamapps/appmanifest_1234560.acf", Manifest(1234560, "Velmoria Skyforge"));
  File(last + "/steamapps/common/Velmoria Skyforge/VelmoriaSkyforge.exe", "MZ");
  File(home + "/.config/heroic/gog_store/installed.json", "{\"installed\":[]}");

  PosixPlatform platform;
  std::vector<long long> times;
  // Runs 0 to kRuns make 202 searches; run 0 only fills the caches, and its time is dropped below.
  for (int run = 0; run <= kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const GameSearch search = FindGame(platform, find_game::LinuxStorePlaces(home, home + "/.config"));
    const auto took = std::chrono::steady_clock::now() - start;
    // Checked after the clock is read, so it adds nothing to the time.
    if (search.found.size() != 1) {
      std::fprintf(stderr, "store_search: found %zu copies, not one\n", search.found.size());
      return 1;
    }
    if (run > 0) times.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("libraries=%d games=%d runs=%d median_ns=%lld max_ns=%lld\n", kLibraries, kLibraries * kOtherGames + 1,
              kRuns, times[times.size() / 2], times.back());
  return 0;
}
