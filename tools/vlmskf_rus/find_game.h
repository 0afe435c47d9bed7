#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "game_search.h"

// The game folder of a command given none, looked for where the stores
// on Linux keep games.
namespace find_game {

// Under home: Steam's roots (its own, the older link to it, Flatpak's and
// Snap's) and Heroic's records of its GOG and Epic games (under
// config_home, the XDG one, and Flatpak's). Roots that are links are taken
// for what they lead to, so one Steam reached two ways is searched once.
StorePlaces LinuxStorePlaces(const std::string& home, const std::string& config_home);

// The one game folder found, named on the first line of `told`; nothing
// when none or several were found, said on standard error (where it
// looked, or the copies, and how to give the folder to command), after
// which the run ends with ExitCode::UsageError, nothing changed.
std::optional<std::u16string> FindGameFolder(FileSystem& files, std::string_view command, std::ostream& told);

}  // namespace find_game
