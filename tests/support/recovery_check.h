#pragma once

#include <string>

#include "game_fixture.h"

// What Remove has to work with after a run was cut short, judged from the
// disk and the archive's original bytes alone. Finer than Classify: it
// also names the states that a fault or a killed process leaves on the way.
enum class Recovery {
  Original,     // byte for byte as before, no backup
  Patched,      // Classify's Patched: a complete backup that restores it
  Unfinished,   // a complete backup and a change cut short: the old data,
                // at most the appended bytes after it, a header whose bytes
                // are each the old or the new one; writing the old header
                // and cutting at the old length gives the original back
  StaleBackup,  // byte for byte as before, beside a backup that Remove
                // deletes: one too short to restore anything, or one a
                // power cut left behind
  Broken,       // anything else
};

const char* ToString(Recovery state);

Recovery Assess(const fixture::GameFolder& folder, const std::string& path,
                const fixture::Bytes& original);
