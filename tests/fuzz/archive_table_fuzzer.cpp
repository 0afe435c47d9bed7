// The archive table reader on any file: it opens or refuses it without a
// crash, and allocates no more than the file is long.
#include <cstdint>
#include <cstdlib>

#include "allocation_watch.h"
#include "memory_platform.h"
#include "pack_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryPlatform platform;
  platform.Put("a.pac", {data, data + size});
  PackArchive archive;
  bool opened;
  {
    AllocationWatch watch;
    opened = archive.Open(platform, "a.pac", "a");
    CheckAllocation(watch, size, "PackArchive::Open");
  }
  if (opened) {
    // What the patcher relies on: the table fits the file, record by record.
    if (archive.file_length != size || archive.header.size() != archive.header_size ||
        archive.header_size != kArchiveHeadSize + uint64_t(kEntryRecordSize) * archive.entry_count ||
        archive.header_size > size)
      std::abort();
    for (uint32_t i = 0; i < archive.entry_count; ++i)
      if (archive.entry(i).num() != i) std::abort();
    // Every name finds the first entry that holds it.
    for (uint32_t i = 0; i < archive.entry_count; ++i) {
      uint32_t first = 0;
      while (archive.entry(first).name() != archive.entry(i).name()) ++first;
      if (archive.FindByName(archive.entry(i).name()) != first) std::abort();
    }
  } else if (platform.messages.size() != 1) {
    std::abort();
  }
  return 0;
}
