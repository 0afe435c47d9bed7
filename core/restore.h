#pragma once

#include <string>

#include "platform.h"

// Puts the archive at path back as its backup file recorded it before the
// install. Shows a message for a problem only while report is set.
bool RestoreArchive(Platform& platform, const std::string& path, bool report);

// Restores every archive of the game folder (the current directory) that
// has a backup file; only the first failure is reported.
bool RemoveTranslation(Platform& platform);
