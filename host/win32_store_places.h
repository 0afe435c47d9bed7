#pragma once

#include "game_search.h"

// Where the stores on this Windows keep their records, read from the
// registry and the environment, never written: Steam's folder
// (HKCU\Software\Valve\Steam SteamPath, then HKLM\SOFTWARE\Valve\Steam
// InstallPath, the 32-bit view: WOW6432Node on 64-bit Windows), GOG's
// games (HKLM\SOFTWARE\GOG.com\Games\<id> path, the same view) and Epic's
// manifests (%ProgramData%\Epic\EpicGamesLauncher\Data\Manifests). A key
// that is not there, a value of another type or too long is passed over.
StorePlaces Win32StorePlaces();
