#pragma once

#include "win32_platform.h"

// The interactive branch: shows the main window, through which the player
// installs or removes, and returns when it has closed.
void RunMainWindow(Win32Platform& platform);
