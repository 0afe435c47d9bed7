#pragma once

#include <string>

#include "game_fixture.h"
#include "platform.h"

// Patches the archive at path with a replacement set given as bytes, the
// way the install patches each of its archives (table, set, patcher), so
// that an archive the install never touches gets a real backup too.
bool PatchOne(Platform& platform, const std::string& path, const fixture::Bytes& set);
