// The restore's backup reader, with an archive beside the backup. The
// input is split: a 32-bit little-endian length (cut to what follows),
// that many bytes of backup file, and the rest as the archive. Whatever
// the two hold, the restore ends without a crash, allocates no more than
// the backup is long, deletes the backup (both files open), and leaves the
// archive untouched unless it restores it to the backup's old length.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "allocation_watch.h"
#include "le.h"
#include "memory_platform.h"
#include "restore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t backup_size = std::min<size_t>(LoadLE32(data), size - 4);
  const uint8_t* backup = data + 4;
  const uint8_t* archive = backup + backup_size;
  const std::vector<uint8_t> archive_bytes(archive, data + size);

  MemoryPlatform platform;
  platform.Put("a.pac.jbak", {backup, backup + backup_size});
  platform.Put("a.pac", archive_bytes);
  bool restored;
  {
    AllocationWatch watch;
    restored = RestoreArchive(platform, "a.pac", true);
    CheckAllocation(watch, backup_size, "RestoreArchive");
  }

  if (platform.Has("a.pac.jbak") || platform.messages.size() != (restored ? 0u : 1u)) std::abort();
  const MemoryPlatform::Stored& after = platform.Get("a.pac");
  if (restored) {
    if (backup_size < 8 || after.length != LoadLE32(backup)) std::abort();
  } else if (after.bytes != archive_bytes || after.length != archive_bytes.size()) {
    std::abort();
  }
  return 0;
}
