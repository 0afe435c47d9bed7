// Writes the first inputs of the three fuzz targets, made by the game
// fixture: valid archives, sets and backups, and a few that are each wrong
// in one way. make_seeds CORPUS_DIR writes into CORPUS_DIR/<target>/.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "generated_game.h"
#include "le.h"
#include "memory_platform.h"
#include "patch_one.h"

namespace {

using fixture::Bytes;

// Must be set before the first Seed call, which builds its path from it.
std::filesystem::path root;

void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  std::filesystem::create_directories(root / target);
  std::ofstream out(root / target / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The backup target's input: the backup's length, the backup, the archive.
Bytes Pair(const Bytes& backup, const Bytes& archive) {
  // The first four bytes are kept for the length: a 3-byte backup and a 2-byte archive give 03 00
  // 00 00 and then five bytes, nine in all.
  Bytes out(4);
  StoreLE32(out.data(), uint32_t(backup.size()));
  out.insert(out.end(), backup.begin(), backup.end());
  out.insert(out.end(), archive.begin(), archive.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds CORPUS_DIR\n");
    return 2;
  }
  root = argv[1];

  Seed("archive_table", "empty-table", fixture::MakeArchive({}));
  Seed("archive_table", "one-entry", fixture::MakeArchive({{"e\\0", Bytes(5, 1)}}));
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    const fixture::GeneratedGame game = fixture::GenerateGame(seed);
    const Bytes& archive = game.archives[0].bytes;
    const std::string n = std::to_string(seed);
    Seed("archive_table", "game-" + n, archive);
    Seed("patch_set", "set-" + n, game.archives[0].set);
    // Loses only its last byte, so the input ends too early.
    Seed("patch_set", "set-cut-" + n, Bytes(game.archives[0].set.begin(), game.archives[0].set.end() - 1));
    // Above 308 bytes both edits stay inside the archive: one overwrites bytes 24 to 27, the other
    // keeps the first 307.
    if (archive.size() > 20 + 288) {
      Bytes renumbered = archive;
      // Puts 7 where the first entry's own number stands; the table fuzzer demands 0 there of any
      // archive that opens.
      StoreLE32(renumbered.data() + 20 + 4, 7);
      Seed("archive_table", "bad-num-" + n, renumbered);
      Seed("archive_table", "header-cut-" + n, Bytes(archive.begin(), archive.begin() + 20 + 287));
    }

    MemoryPlatform platform;
    platform.Put("a.pac", archive);
    // Patching in memory turns a.pac into the patched archive and leaves its backup beside it, so
    // both are read only afterwards. A failure ends the program with code 1.
    if (!PatchOne(platform, "a.pac", game.archives[0].set)) return 1;
    const Bytes patched = platform.Get("a.pac").bytes;
    const Bytes backup = platform.Get("a.pac.jbak").bytes;
    Seed("backup", "matching-" + n, Pair(backup, patched));
    Bytes unfinished = patched;
    // The backup's second field, at byte 4, says how many leading bytes of the original to lay
    // over the patched archive, giving an old start with patched data behind it.
    const uint32_t h = LoadLE32(backup.data() + 4);
    std::copy(archive.begin(), archive.begin() + h, unfinished.begin());
    Seed("backup", "unfinished-" + n, Pair(backup, unfinished));
    // Keeps the two 4-byte fields and the h bytes after them, and drops whatever follows: with h
    // at 308, the first 316 bytes.
    Seed("backup", "three-fields-" + n, Pair(Bytes(backup.begin(), backup.begin() + 8 + h), patched));
    Bytes changed = patched;
    // Flipping every bit makes the byte differ whatever it held, as 00 becomes FF.
    changed[5] ^= 0xFF;
    Seed("backup", "mismatch-" + n, Pair(backup, changed));
  }
  Seed("patch_set", "empty-set", fixture::MakeSet({}));
  return 0;
}
