#pragma once

#include <string>

#include "platform.h"

// Makes the folder the player gave the current directory, the game folder
// of every later step. When it cannot be entered, says so with the folder
// named and returns false: the current directory is then still the one
// before, which must not be taken for the game folder.
bool EnterFolder(Platform& platform, const std::u16string& host_folder);
