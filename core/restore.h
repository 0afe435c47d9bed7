#pragma once

#include <string>

#include "backup_file.h"
#include "platform.h"

// True when the backup leads the archive back: it is the patched archive
// the backup recorded, or a change cut short (an install killed while
// appending, a failed rollback, a restore whose cut or header write failed)
// that left the old data, at most the appended bytes after it, and a header
// made of the old and the new one.
bool Restorable(File& archive, const Backup& backup);

// Puts the archive at path back as its backup file recorded it before the
// install. Shows a message for a problem only while report is set.
bool RestoreArchive(Platform& platform, const std::string& path, bool report);

// Restores every archive of the game folder (the current directory) that
// has a backup file; only the first failure is reported.
bool RemoveTranslation(Platform& platform);
