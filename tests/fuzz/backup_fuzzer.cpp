// The backup reader of the putting back, with an archive beside the
// backup. The input is split: a 32-bit little-endian length (cut to what
// follows), that many bytes of backup file, and the rest as the archive.
// Whatever the two hold, the putting back ends without a crash, allocates
// no more than the backup is long, and either puts the archive back to the
// backup's old length and deletes the backup, or leaves both as they were.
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
  ArchiveLook look;
  {
    AllocationWatch watch;
    look = PutArchiveBack(platform, "a.pac");
    CheckAllocation(watch, backup_size, "PutArchiveBack");
  }

  // Both files open: the backup leads back or it does not.
  const bool done = look.state == ArchiveLook::State::LeadsBack;
  if (!done && look.state != ArchiveLook::State::LeadsNowhere) std::abort();
  if (platform.Has("a.pac.jbak") != !done || !platform.messages.empty()) std::abort();
  const MemoryPlatform::Stored& after = platform.Get("a.pac");
  if (done) {
    if (backup_size < 8 || after.length != LoadLE32(backup)) std::abort();
  } else if (after.bytes != archive_bytes || after.length != archive_bytes.size()) {
    std::abort();
  }
  if (!done && platform.Get("a.pac.jbak").bytes != std::vector<uint8_t>(backup, backup + backup_size))
    std::abort();
  return 0;
}
