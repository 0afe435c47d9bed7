#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform.h"
#include "startup.h"

// The translators' commands: what an archive holds, and one entry's bytes.
// args are the words after the command; each returns the exit status.
namespace commands {

// entries DIR [ARCHIVE]: every entry of ARCHIVE (a path inside the game
// folder, data/GAME00000.pac), or of every archive of the game there is,
// as lines of a translation list, each under a comment with its size and
// whether it is compressed.
ExitCode Entries(Platform& platform, const std::vector<std::string>& args, std::ostream& out);

// extract DIR ARCHIVE NAME OUT: the bytes of entry NAME as the archive
// stores them, compressed or not, into the file OUT.
ExitCode Extract(Platform& platform, const std::vector<std::string>& args);

}  // namespace commands
