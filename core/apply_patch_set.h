#pragma once

#include <string>

#include "pack_archive.h"
#include "patch_set.h"
#include "platform.h"

// Appends the set's data to the archive at path, points the replaced
// records at it and leaves the archive's backup beside it. Either the
// archive ends fully patched beside a complete matching backup, or it is
// left as it was without a new backup, or (when even the rollback fails)
// changed beside the complete backup that leads it back. False, with a
// message, when the archive cannot be opened for update. A backup that already records the archive exactly is
// kept, and the archive left alone; one that leads a change cut short back
// is never replaced.
// Names the archive and asks for the game and its launcher to be closed.
void ShowCannotOpenForWriting(Platform& platform, const std::string& path);

bool ApplyPatchSet(Platform& platform, PackArchive& archive, const PatchSet& set,
                   const std::string& path);
