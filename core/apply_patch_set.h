#pragma once

#include <string>

#include "pack_archive.h"
#include "patch_set.h"
#include "platform.h"

// Appends the set's data to the archive at path, points the replaced
// records at it and leaves the archive's backup beside it. Either the
// archive ends fully patched beside a complete matching backup, or it is
// left as it was without a new backup. False when the archive cannot be
// opened for update.
bool ApplyPatchSet(Platform& platform, PackArchive& archive, const PatchSet& set,
                   const std::string& path);
