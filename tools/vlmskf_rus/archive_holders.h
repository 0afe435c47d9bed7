#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "posix_platform.h"

// Wine's share modes bind only Windows programs, so a game running under
// Proton does not keep this tool out of the archives it has open; the
// tool asks the kernel itself before it changes anything.
struct ArchiveHolder {
  int pid;
  // The process's command name, as /proc/PID/comm has it; for a Wine
  // server, the game's executable when one of its processes runs, and
  // empty when none does.
  std::string name;
  bool windows_program = false;  // held through a Wine server
};

// What the look before an install or a remove found, the game folder
// being the current directory.
struct ArchivesChecked {
  // The archive another program has open (its full path, the host's bytes); empty
  // when none has.
  std::string held;
  // Who has it, when that could be found.
  std::optional<ArchiveHolder> holder;
  // Where the kernel could not be asked (a file system without leases, an
  // archive of another user's): the archive and the error, the processes
  // looked through instead.
  std::string unleased;
  int lease_error = 0;
  bool look_finished = true;  // that look went through every process in its time
  // Held until the run ends: whoever opens an archive meanwhile waits.
  std::vector<std::shared_ptr<const void>> leases;
};

// Takes a write lease on each of the game's archives that is there: the
// kernel grants it only while no other open file of the archive exists,
// and then keeps out whoever opens it until the lease goes. Where the
// kernel has no lease to give, looks through /proc instead, for a bounded
// time. The folder lock must be held, and nothing else of the archives
// open.
ArchivesChecked CheckArchives(PosixPlatform& platform);

// What the player reads of what the look found, UTF-8, each line ending
// in a line break; empty when there is nothing to say.
std::string WhatTheLookFound(const ArchivesChecked& checked);
