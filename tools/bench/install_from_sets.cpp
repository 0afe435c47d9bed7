// vlmskf-rus's install and remove with the replacement sets taken from a
// folder instead of the tool's own image, so that the benchmark can time
// translations of any size through the same code.
//
//   install_from_sets SETS_DIR install|remove GAME_FOLDER
#include <cstdio>
#include <cstring>
#include <iostream>

#include "commands.h"
#include "cp1251.h"
#include "embedded_sets.h"
#include "mapped_sets.h"
#include "posix_platform.h"

// check-sets names the lines of the tool's own lists; this program runs
// only install and remove, with sets that come with no lists.
std::string ListLine(int set_number, uint32_t index) {
  return "set" + std::to_string(set_number) + ", replacement " + std::to_string(index + 1);
}

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[2], "install") != 0 && std::strcmp(argv[2], "remove") != 0)) {
    std::fprintf(stderr, "usage: install_from_sets SETS_DIR install|remove GAME_FOLDER\n");
    return 2;
  }
  MappedSets sets(argv[1]);
  PosixPlatform platform(sets.sets());
  const std::u16string folder = cp1251::Utf8ToUtf16(argv[3]);
  const ExitCode status = std::strcmp(argv[2], "install") == 0 ? commands::Install(platform, folder, std::cout)
                                                               : commands::Remove(platform, folder, std::cout);
  return static_cast<int>(status);
}
