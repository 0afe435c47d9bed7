// packset LIST OUTPUT: packs the replacement set that a translation list
// names into one file, ready to be embedded as a data resource.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "set_packer.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: packset LIST OUTPUT\n");
    return 2;
  }
  fs::path output = argv[2];
  fs::path temporary = output;
  temporary += ".tmp";
  std::error_code ignored;

  PackedSet set = PackSetList(argv[1]);
  if (!set.error.empty()) {
    // A set left over from an earlier run must not be taken for this one.
    fs::remove(output, ignored);
    std::fprintf(stderr, "packset: %s\n", set.error.c_str());
    return 1;
  }

  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(set.bytes.data()), std::streamsize(set.bytes.size()));
    out.close();
    if (!out) {
      fs::remove(temporary, ignored);
      fs::remove(output, ignored);
      std::fprintf(stderr, "packset: cannot write %s\n", temporary.string().c_str());
      return 1;
    }
  }
  // The rename makes a half-written set impossible to see under its name.
  std::error_code ec;
  fs::rename(temporary, output, ec);
  if (ec) {
    fs::remove(temporary, ignored);
    fs::remove(output, ignored);
    std::fprintf(stderr, "packset: cannot rename %s to %s: %s\n", temporary.string().c_str(),
                 output.string().c_str(), ec.message().c_str());
    return 1;
  }
  return 0;
}
