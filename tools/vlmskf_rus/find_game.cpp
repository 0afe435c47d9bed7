/*
 * Turns the user's environment into a list of store locations, has FindGame search them, and
 * reduces the hits to distinct folders. Exactly one folder is announced and returned; zero or
 * several are explained on standard error and give no value. Paths are UTF-16 towards the search
 * and bytes towards the file system and the messages.
 */
#include "find_game.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>

#include "cp1251.h"
#include "find_game_texts.h"

namespace find_game {

namespace {

// Paths are bytes, UTF-8 or not, carried through UTF-16 unchanged.
std::u16string U16(const std::string& path) { return cp1251::PathToUtf16(path); }
std::string U8(std::string_view text_1251) { return cp1251::ToUtf8(text_1251); }

// A path that can't be resolved, such as a root that doesn't exist, comes back unchanged instead
// of throwing.
std::string Resolved(const std::string& path) {
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(path, error);
  return error ? path : resolved.string();
}

// Unset and empty variables look the same to callers; the null check matters because a std::string
// can't be built from a null pointer.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

// An empty home yields no places even when config_home is set; otherwise the roots would become
// paths like /.steam/steam at the top of the file system.
StorePlaces LinuxStorePlaces(const std::string& home, const std::string& config_home) {
  StorePlaces places;
  if (home.empty()) return places;
  for (const char* root : {"/.local/share/Steam", "/.steam/steam",
                           "/.var/app/com.valvesoftware.Steam/.local/share/Steam",
                           "/snap/steam/common/.local/share/Steam"})
    places.steam_roots.push_back(U16(Resolved(home + root)));
  for (const std::string& config : {config_home, home + "/.var/app/com.heroicgameslauncher.hgl/config"})
    for (const char* record : {"/heroic/gog_store/installed.json", "/heroic/legendaryConfig/legendary/installed.json"})
      places.install_records.push_back(U16(config + record));
  return places;
}

std::optional<std::u16string> FindGameFolder(FileSystem& files, std::string_view command, std::ostream& told) {
  const std::string home = Variable("HOME");
  const std::string xdg_config = Variable("XDG_CONFIG_HOME");
  const GameSearch search =
      FindGame(files, LinuxStorePlaces(home, xdg_config.empty() ? home + "/.config" : xdg_config));
  // A library reached through a link is the library it leads to: its game
  // is one copy.
  std::vector<std::string> copies, seen;
  // If /a/lib and a link /b to it are both found, both resolve to /a/lib: the second is skipped
  // and one copy remains. The path is kept as found, and the resolved form serves only for
  // comparison.
  for (const std::u16string& folder : search.found) {
    const std::string path = cp1251::Utf16ToUtf8(folder);
    const std::string resolved = Resolved(path);
    if (std::find(seen.begin(), seen.end(), resolved) != seen.end()) continue;
    seen.push_back(resolved);
    copies.push_back(path);
  }
  if (copies.size() == 1) {
    told << U8(find_game_texts::kFound) << cp1251::Shown(copies[0]) << std::endl;
    return U16(copies[0]);
  }
  const bool none = copies.empty();
  std::cerr << U8(none ? find_game_texts::kNone.view() : find_game_texts::kSeveral.view()) << "\n";
  if (none) {
    for (const std::u16string& place : search.looked_in)
      std::cerr << "  " << cp1251::Shown(cp1251::Utf16ToUtf8(place)) << "\n";
  } else {
    for (const std::string& copy : copies) std::cerr << "  " << cp1251::Shown(copy) << "\n";
  }
  // The command completes a line the user can retype, such as "vlmskf-rus install ПАПКА".
  std::cerr << U8(none ? find_game_texts::kNoneEnd.view() : find_game_texts::kSeveralEnd.view()) << command
            << U8(find_game_texts::kFolderOperand) << std::endl;
  return std::nullopt;
}

}  // namespace find_game
