#pragma once

#include <optional>
#include <string>

// Wine's share modes bind only Windows programs, so a game running under
// Proton does not keep this tool out of the archives it has open; the
// tool looks for such a holder itself before it changes anything.
struct ArchiveHolder {
  int pid;
  std::string name;     // the process's command name, as /proc/PID/comm has it
  std::string archive;  // the archive's full path, UTF-8
};

// Another process of this user that has one of the game's archives open;
// the game folder is the current directory. A Wine server, which holds
// every file its programs hold, is named only when no program holds one.
std::optional<ArchiveHolder> FindArchiveHolder();
