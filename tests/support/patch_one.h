#pragma once

#include <string>

#include "game_fixture.h"
#include "pack_archive.h"
#include "patch_set.h"
#include "platform.h"

// Appends the set's data to the archive at path, points the replaced
// records at it and leaves the archive's backup beside it: the steps of
// the install's ArchivePatch for a single archive. False, with a message,
// when the archive is not ready for them (it cannot be opened for update,
// its backup cannot be read or leads a change cut short back, it holds our
// translation without a backup); a backup that already records the
// archive exactly is kept, and the archive left alone.
bool ApplyPatchSet(Platform& platform, PackArchive& archive, const PatchSet& set,
                   const std::string& path);

// Patches the archive at path with a replacement set given as bytes, the
// way the install patches each of its archives (table, set, patcher), so
// that an archive the install never touches gets a real backup too.
bool PatchOne(Platform& platform, const std::string& path, const fixture::Bytes& set);
