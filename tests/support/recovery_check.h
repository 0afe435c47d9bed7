#pragma once

#include <string>

#include "game_fixture.h"
#include "restore.h"

// What an archive and its backup are after a run, the one judgement the
// tests make of an archive. Whether the backup leads the archive back is
// the core's own judgement (JudgeBackup); what the test adds is what the
// core cannot know: whether that way ends at the original bytes the test
// kept aside.
enum class Recovery {
  Original,     // byte for byte as before, no backup
  Patched,      // as the install left it, beside a complete backup that restores it
  Unfinished,   // a complete backup and a change cut short (or not begun)
                // whose way back gives the original
  StaleBackup,  // byte for byte as before, beside a backup that Remove
                // deletes: one too short to restore anything, or one a
                // power cut left behind
  Broken,       // anything else
};

const char* ToString(Recovery state);

// original is the archive's content before the install.
Recovery Assess(const fixture::GameFolder& folder, const std::string& path, const fixture::Bytes& original);

// What the core makes of the backup beside the archive at path: None when
// there is none. Unless None, `read` holds what the backup recorded.
WayBack WayBackOf(const fixture::GameFolder& folder, const std::string& path, Backup* read = nullptr);

// The same of an archive's bytes and its backup's (null where there is
// none), wherever the files lie. Given what a clean install makes of the
// archive, one whose table the backup records but whose bytes differ (data
// a power cut left as garbage under the new table) is Broken, not Patched.
Recovery Assess(const fixture::Bytes& archive, const fixture::Bytes* backup, const fixture::Bytes& original,
                const fixture::Bytes* translated = nullptr);
WayBack WayBackOf(const fixture::Bytes& archive, const fixture::Bytes* backup, Backup* read = nullptr);

// True when every record of the archive points at data inside the file.
bool TableFitsFile(const fixture::Bytes& archive);
