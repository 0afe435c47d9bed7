// packset LIST SET [LINES]: packs the replacement set that a translation
// list names into one file, ready to be embedded as a data resource; and
// into LINES the list's line of each replacement (32-bit little-endian
// numbers), by which vlmskf-rus check-sets names the lines.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "le.h"
#include "set_packer.h"

namespace fs = std::filesystem;

namespace {

// The rename makes a half-written file impossible to see under its name.
bool WriteWhole(const fs::path& output, const std::vector<uint8_t>& bytes) {
  fs::path temporary = output;
  temporary += ".tmp";
  std::error_code ignored;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
      fs::remove(temporary, ignored);
      std::fprintf(stderr, "packset: не удалось записать %s\n", temporary.string().c_str());
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temporary, output, ec);
  if (ec) {
    fs::remove(temporary, ignored);
    std::fprintf(stderr, "packset: не удалось переименовать %s в %s: %s\n", temporary.string().c_str(),
                 output.string().c_str(), ec.message().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "вызов: packset СПИСОК НАБОР [СТРОКИ]\n");
    return 2;
  }
  const fs::path output = argv[2];
  const fs::path lines_output = argc == 4 ? fs::path(argv[3]) : fs::path();
  std::error_code ignored;
  // What an earlier run left must not be taken for this one's.
  auto remove_outputs = [&] {
    fs::remove(output, ignored);
    if (!lines_output.empty()) fs::remove(lines_output, ignored);
  };

  PackedSet set = PackSetList(argv[1]);
  if (!set.error.empty()) {
    remove_outputs();
    std::fprintf(stderr, "packset: %s\n", set.error.c_str());
    return 1;
  }
  std::vector<uint8_t> lines(set.lines.size() * 4);
  for (size_t i = 0; i < set.lines.size(); ++i) StoreLE32(lines.data() + 4 * i, set.lines[i]);
  if (!WriteWhole(output, set.bytes) || (!lines_output.empty() && !WriteWhole(lines_output, lines))) {
    remove_outputs();
    return 1;
  }
  return 0;
}
