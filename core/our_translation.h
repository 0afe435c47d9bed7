#pragma once

#include "catalogue.h"
#include "pack_archive.h"
#include "patch_set.h"
#include "platform.h"

// Whether an archive holds this translation: every entry that the set
// replaces is stored as exactly our replacement's bytes. The marker of
// stored entries cannot tell (the DLC archive may store entries of its
// own), and neither can a backup, which may be gone or damaged: this looks
// at the archive alone. An empty set, or one that replaces nothing, holds
// nothing to recognise.
bool HoldsOurTranslation(InFile& archive, const PackArchive& table, const PatchSet& set);

// The same for an install target as it lies on the disk, its table read and
// its set resolved quietly; false when either cannot be read. The archive
// is opened for reading here, or read through the file the caller holds.
bool HoldsOurTranslation(Platform& platform, const catalogue::InstallTarget& target);
bool HoldsOurTranslation(Platform& platform, const catalogue::InstallTarget& target, InFile& archive);
