#pragma once

#include <ostream>
#include <string>

#include "platform.h"
#include "posix_platform.h"
#include "startup.h"

// The tool's commands; each returns the process's exit status. folder is
// the game folder as given. Reports and the sentence that says a command
// succeeded go to out; what went wrong goes to standard error, where the
// platform's messages go.
namespace commands {

// A catalogue path as a Linux player reads it: "data/GAME00000.pac", UTF-8.
std::string LinuxPath(const std::string& path_1251);

// Makes folder, the game folder as given, current, once it is seen to
// hold the game executable; false with the reason said, the folder named,
// and the run then ends with ExitCode::WrongPath. Every command enters its
// folder so, and never works in the folder it was started in instead.
bool EnterGame(Platform& platform, const std::u16string& folder);

// Both ask the kernel about the archives through the POSIX host's leases.
ExitCode Install(PosixPlatform& platform, const std::u16string& folder, std::ostream& out);
ExitCode Remove(PosixPlatform& platform, const std::u16string& folder, std::ostream& out);
// json: the same facts as one JSON object, for launchers and scripts.
ExitCode Status(Platform& platform, const std::u16string& folder, std::ostream& out, bool json);
ExitCode CheckSets(Platform& platform, const std::u16string& folder, std::ostream& out);

}  // namespace commands
