#include "patch_one.h"

#include "apply_patch_set.h"
#include "pack_archive.h"
#include "patch_set.h"

bool PatchOne(Platform& platform, const std::string& path, const fixture::Bytes& set_bytes) {
  PackArchive archive;
  PatchSet set;
  if (!archive.Open(platform, path, "archive")) return false;
  if (!set.Parse({set_bytes.data(), set_bytes.size()})) return false;
  set.Resolve(archive);
  return ApplyPatchSet(platform, archive, set, path);
}
