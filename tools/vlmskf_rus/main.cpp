// vlmskf-rus: the installer's core for players who run the game on Linux,
// and for translators who check their sets against a real game folder.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "cp1251.h"
#include "embedded_sets.h"
#include "entries.h"
#include "find_game.h"
#include "posix_platform.h"
#include "tool_texts.h"

namespace {

// Says which part of the command line was wrong, then how it goes.
ExitCode UsageError(std::string_view what_1251, std::string_view part = {}, std::string_view after_1251 = {}) {
  std::cerr << "vlmskf-rus: " << cp1251::ToUtf8(what_1251) << part << cp1251::ToUtf8(after_1251) << "\n"
            << cp1251::ToUtf8(tool_texts::kUsage);
  return ExitCode::UsageError;
}

bool Known(std::string_view command) {
  for (std::string_view known : {"install", "remove", "status", "check-sets"})
    if (command == known) return true;
  return false;
}

ExitCode Run(const std::vector<std::string_view>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << cp1251::ToUtf8(tool_texts::kHelp);
    return ExitCode::Done;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << cp1251::ToUtf8(tool_texts::kVersion);
    return ExitCode::Done;
  }
  // The translators' commands take their own operands.
  if (!args.empty() && (args[0] == "entries" || args[0] == "extract")) {
    PosixPlatform platform(EmbeddedSets(), Phrasing::Terminal);
    const std::vector<std::string> operands(args.begin() + 1, args.end());
    if (args[0] == "entries") return commands::Entries(platform, operands, std::cout);
    return commands::Extract(platform, operands);
  }
  if (args.empty()) return UsageError(tool_texts::kNoCommand);
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "--version")
    return UsageError(tool_texts::kExtraArgument, args[1], tool_texts::kQuoteEnd);
  const std::string_view command = args[0];
  if (!Known(command))
    return UsageError(tool_texts::kUnknownCommand, command, tool_texts::kQuoteEnd);

  bool json = false;
  std::vector<std::string_view> operands;
  for (size_t i = 1; i < args.size(); ++i) {
    if (command == "status" && args[i] == "--json") json = true;
    else if (args[i].size() > 1 && args[i][0] == '-') return UsageError(tool_texts::kUnknownOption, args[i], tool_texts::kQuoteEnd);
    else operands.push_back(args[i]);
  }
  if (operands.empty() && command == "check-sets") return UsageError(tool_texts::kNoFolder);
  if (operands.size() > 1) return UsageError(tool_texts::kExtraArgument, operands[1], tool_texts::kQuoteEnd);

  PosixPlatform platform(EmbeddedSets(), Phrasing::Terminal);
  // File names are bytes here, UTF-8 or not; the core takes a folder as
  // UTF-16, which gives them back to every open. Without one, the game is
  // looked for where the stores put it; the folder found is said first,
  // beside the JSON rather than in it.
  std::u16string folder;
  if (!operands.empty()) {
    folder = cp1251::PathToUtf16(operands[0]);
  } else if (const std::optional<std::u16string> found =
                 find_game::FindGameFolder(platform, command, json ? std::cerr : std::cout)) {
    folder = *found;
  } else {
    return ExitCode::UsageError;
  }
  if (command == "install") return commands::Install(platform, folder, std::cout);
  if (command == "remove") return commands::Remove(platform, folder, std::cout);
  if (command == "status") return commands::Status(platform, folder, std::cout, json);
  if (command == "check-sets") return commands::CheckSets(platform, folder, std::cout);
  return ExitCode::UsageError;
}

}  // namespace

int main(int argc, char** argv) {
  return static_cast<int>(Run(std::vector<std::string_view>(argv + 1, argv + argc)));
}
