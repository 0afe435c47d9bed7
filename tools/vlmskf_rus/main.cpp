// vlmskf-rus: the installer's core for players who run the game on Linux,
// and for translators who check their sets against a real game folder.
#include <cstdio>
#include <cstring>
#include <iostream>

#include "commands.h"
#include "cp1251.h"
#include "embedded_sets.h"
#include "entries.h"
#include "posix_platform.h"
#include "tool_texts.h"

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << cp1251::ToUtf8(tool_texts::kHelp);
    return 0;
  }
  if (argc >= 2 && (std::strcmp(argv[1], "entries") == 0 || std::strcmp(argv[1], "extract") == 0)) {
    PosixPlatform platform(EmbeddedSets());
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (std::strcmp(argv[1], "entries") == 0) return commands::Entries(platform, args, std::cout);
    return commands::Extract(platform, args);
  }
  if (argc != 3) {
    std::cerr << cp1251::ToUtf8(tool_texts::kUsage);
    return commands::kUsageError;
  }
  const std::string command = argv[1];
  // File names are UTF-8 bytes here; the core takes a folder as UTF-16.
  const std::u16string folder = cp1251::Utf8ToUtf16(argv[2]);

  PosixPlatform platform(EmbeddedSets());
  if (command == "install") return commands::Install(platform, folder);
  if (command == "remove") return commands::Remove(platform, folder);
  if (command == "status") return commands::Status(platform, folder, std::cout);
  if (command == "check-sets") return commands::CheckSets(platform, folder, std::cout);
  std::cerr << cp1251::ToUtf8(tool_texts::kUsage);
  return commands::kUsageError;
}
