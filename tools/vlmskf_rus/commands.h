#pragma once

#include <ostream>
#include <string>

#include "platform.h"

// The tool's commands; each returns the process's exit status. folder is
// the game folder as given; reports go to out, messages through platform.
namespace commands {

// 64, as sysexits has it: the command line itself was wrong.
inline constexpr int kUsageError = 64;

int Install(Platform& platform, const std::u16string& folder);
int Remove(Platform& platform, const std::u16string& folder);
int Status(Platform& platform, const std::u16string& folder, std::ostream& out);
int CheckSets(Platform& platform, const std::u16string& folder, std::ostream& out);

}  // namespace commands
