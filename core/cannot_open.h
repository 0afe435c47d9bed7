#pragma once

#include <string>

#include "platform.h"

// A catalogue path as the player reads it: "data\GAME00000.pac".
std::string ShownPath(const std::string& path);

// Names a game file that would not open for writing, says why as far as
// the host told (another program holds it, or this user may not write it)
// and what to do. True when the reason is a want of permission.
bool ShowCannotOpen(Platform& platform, const std::string& path, FileErrorKind why);
