/*
 * Recognises the translation by comparing an archive with the replacement set, first by table
 * records and then byte by byte. The overloads build on each other: one opens the file, the next
 * reads its table and loads the set, and the last compares.
 */
#include "our_translation.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

bool HoldsOurTranslation(InFile& archive, const PackArchive& table, const PatchSet& set) {
  // An entry replaced twice points at the later replacement.
  std::map<uint32_t, const PatchEntry*> last;
  for (const PatchEntry& p : set.entries)
    if (p.target != -1) last[static_cast<uint32_t>(p.target)] = &p;
  if (last.empty()) return false;
  // The records first, from the table in memory: an archive of the game as
  // it ships fails here, without a byte of its data read.
  for (const auto& [target, p] : last) {
    const PackEntry e = table.entry(target);
    // The sum is made in 64 bits, since a damaged offset near the 32-bit limit would otherwise
    // wrap round and pass the length check.
    if (e.compressed() != 0 || e.size_a() != p->length || e.size_b() != p->length ||
        table.header_size + uint64_t(e.offset()) + p->length > table.file_length)
      return false;
  }
  std::vector<uint8_t> piece;
  for (const auto& [target, p] : last) {
    archive.Seek(table.header_size + uint64_t(table.entry(target).offset()));
    for (uint32_t done = 0; done < p->length;) {
      const uint32_t n = std::min(kPieceSize, p->length - done);
      piece.resize(n);
      // A short read counts as a difference, so memcmp never judges bytes that were not read.
      if (archive.Read(piece.data(), n) != n || std::memcmp(piece.data(), p->data + done, n) != 0)
        return false;
      done += n;
    }
  }
  return true;
}

bool HoldsOurTranslation(Platform& platform, const catalogue::InstallTarget& target) {
  std::unique_ptr<InFile> archive = platform.OpenSharedRead(target.path);
  if (!archive || !HoldsOurTranslation(platform, target, *archive)) return false;
  archive->Close();
  return true;
}

bool HoldsOurTranslation(Platform& platform, const catalogue::InstallTarget& target, InFile& archive) {
  PackArchive table;
  table.name = target.short_name;
  table.path = target.path;
  PatchSet set;
  // Read returns a finding when the table is damaged, so a true value here means failure. Open
  // would have told the player.
  if (table.Read(archive) || set.Load(platform, target.set_number, table) != SetLoad::Loaded)
    return false;
  return HoldsOurTranslation(archive, table, set);
}
