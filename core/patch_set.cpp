#include "patch_set.h"

#include <cstring>

#include "le.h"

bool PatchSet::Parse(ByteView bytes) {
  entries.clear();
  if (bytes.size < 4) return false;
  uint32_t count = LoadLE32(bytes.data);
  size_t pos = 4;
  // Each record takes at least its fixed head, so a count larger than the
  // resource could hold is refused before anything is reserved.
  if (count > (bytes.size - pos) / kReplacementHeadSize) return false;
  entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (bytes.size - pos < kReplacementHeadSize) return false;
    const uint8_t* r = bytes.data + pos;
    PatchEntry e;
    e.target = static_cast<int32_t>(LoadLE32(r));
    std::memcpy(e.name.data(), r + 4, kNameSize);
    e.length = LoadLE32(r + 4 + kNameSize);
    pos += kReplacementHeadSize;
    if (bytes.size - pos < e.length) return false;
    e.data = bytes.data + pos;
    pos += e.length;
    entries.push_back(e);
  }
  return true;
}

void PatchSet::Resolve(const PackArchive& archive) {
  for (PatchEntry& e : entries) {
    uint32_t t = static_cast<uint32_t>(e.target);
    const std::string_view name = StoredName(e.name.data());
    // The stored number is only a hint: the name decides.
    if (t >= archive.entry_count || archive.entry(t).name() != name)
      e.target = static_cast<int32_t>(archive.FindByName(name));
  }
}

SetLoad PatchSet::Load(Platform& platform, int resource_number, const PackArchive& archive) {
  std::optional<ByteView> bytes = platform.EmbeddedData(resource_number);
  if (!bytes) return SetLoad::Missing;
  if (!Parse(*bytes)) return SetLoad::Damaged;
  Resolve(archive);
  return SetLoad::Loaded;
}

uint64_t PatchSet::AppendedLength() const {
  uint64_t total = 0;
  for (const PatchEntry& e : entries)
    if (e.target != -1) total += e.length;
  return total;
}
