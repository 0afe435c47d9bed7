#pragma once

#include <string>

#include "game_fixture.h"

// What an archive and its backup are, judged from the disk alone.
enum class ArchiveState {
  Original,  // byte for byte as before, and no backup beside it
  Patched,   // a complete backup that matches it and leads back to the original
  Broken,    // anything else
};

const char* ToString(ArchiveState state);

// original is the archive's content before the install.
ArchiveState Classify(const fixture::GameFolder& folder, const std::string& path,
                      const fixture::Bytes& original);

// True when the backup's old half records the archive as original is: its
// length, its table's size and its table.
bool BackupKnowsOriginal(const fixture::Bytes& backup, const fixture::Bytes& original);

// True when every record of the archive points at data inside the file.
bool TableFitsFile(const fixture::Bytes& archive);
