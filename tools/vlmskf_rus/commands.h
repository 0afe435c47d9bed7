#pragma once

#include <ostream>
#include <string>

#include "platform.h"

// The tool's commands; each returns the process's exit status. folder is
// the game folder as given. Reports and the sentence that says a command
// succeeded go to out; what went wrong goes to standard error, where the
// platform's messages go.
namespace commands {

// 64, as sysexits has it: the command line itself was wrong.
inline constexpr int kUsageError = 64;
// The file system of the game folder would not lock the game data archive,
// without which two copies of ours could change one game at once.
inline constexpr int kLockRefused = 7;

// A catalogue path as a Linux player reads it: "data/GAME00000.pac", UTF-8.
std::string LinuxPath(const std::string& path_1251);

// Makes folder, the game folder as given, current, once it is seen to
// hold the game executable: 0, or the exit status that ends the run, the
// reason said with the folder named. Every command enters its folder so,
// and never works in the folder it was started in instead.
int EnterGame(Platform& platform, const std::u16string& folder);

int Install(Platform& platform, const std::u16string& folder, std::ostream& out);
int Remove(Platform& platform, const std::u16string& folder, std::ostream& out);
// json: the same facts as one JSON object, for launchers and scripts.
int Status(Platform& platform, const std::u16string& folder, std::ostream& out, bool json);
int CheckSets(Platform& platform, const std::u16string& folder, std::ostream& out);

}  // namespace commands
