// The replacement-set reader on any bytes: it parses or refuses them without
// a crash, every data view lies inside them, and resolving against an
// archive yields an entry number of that archive or -1.
#include <cstdint>
#include <cstdlib>

#include "allocation_watch.h"
#include "game_fixture.h"
#include "memory_platform.h"
#include "pack_archive.h"
#include "patch_set.h"

namespace {

const PackArchive& Archive() {
  static PackArchive archive = [] {
    MemoryPlatform platform;
    std::vector<fixture::Entry> entries;
    for (int i = 0; i < 6; ++i) entries.push_back({"e\\" + std::to_string(i), fixture::Bytes(3)});
    platform.Put("a.pac", fixture::MakeArchive(entries));
    PackArchive a;
    if (!a.Open(platform, "a.pac", "a")) std::abort();
    return a;
  }();
  return archive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const PackArchive& archive = Archive();
  PatchSet set;
  bool parsed;
  {
    AllocationWatch watch;
    parsed = set.Parse({data, size});
    // Each entry costs at least a 272-byte record head in the input and is
    // held in a PatchEntry, which is a few bytes larger.
    const size_t entries = size >= 4 ? (size - 4) / kReplacementHeadSize : 0;
    CheckAllocation(watch, std::max(size, entries * sizeof(PatchEntry)), "PatchSet::Parse");
  }
  if (!parsed) return 0;
  for (const PatchEntry& e : set.entries)
    if (e.data < data || e.data + e.length > data + size) std::abort();
  set.Resolve(archive);
  for (const PatchEntry& e : set.entries)
    if (e.target != -1 && uint32_t(e.target) >= archive.entry_count) std::abort();
  return 0;
}
