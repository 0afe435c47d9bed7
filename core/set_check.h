#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform.h"

// What the install would make of each built-in replacement set against the
// archives of a real game folder (the current directory), without writing.
struct SetCheck {
  enum class Archive { Present, Absent, Unreadable };

  struct Skipped {
    uint32_t index;    // the replacement's place in its set
    std::string name;  // Windows-1251
  };
  struct ByName {
    uint32_t index;
    std::string name;
    uint32_t stored_target;
    uint32_t applied_to;
  };

  int set_number = 0;
  std::string archive_path;  // as the catalogue gives it
  Archive archive = Archive::Present;
  bool optional = false;  // the install goes on without this archive
  bool set_readable = true;
  uint32_t replacements = 0;
  std::vector<Skipped> skipped;  // the archive has no entry of that name
  std::vector<ByName> by_name;   // the stored target holds another name
  uint64_t appended = 0;         // bytes the install would append
  bool too_large = false;        // the install would refuse the archive
};

// One check per set the install applies, in its order; the DLC 6 archive
// may be absent, as it may for the install. A table
// that cannot be read is reported through Message as the install would.
std::vector<SetCheck> CheckSets(Platform& platform);

// True when the install would take every archive it needs and apply every
// replacement of every set.
bool AllApplied(const std::vector<SetCheck>& checks);
