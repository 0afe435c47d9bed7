#include "patch_set.h"

#include <cstring>

#include "le.h"

bool PatchSet::Parse(ByteView bytes) {
  entries.clear();
  let_go_ = bytes.let_go;
  if (bytes.size < 4) return false;
  uint32_t count = LoadLE32(bytes.data);
  size_t pos = 4;
  // Each record takes at least its fixed head, so a count larger than the
  // resource could hold is refused before anything is reserved.
  if (count > (bytes.size - pos) / kReplacementHeadSize) return false;
  entries.reserve(count);
  // Reading a record's head maps the pages around it, and with them a
  // small replacement's data: what is parsed goes back every 1 MiB, so a
  // large set is never all in memory at once.
  size_t let_go = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (pos - let_go >= kPieceSize) {
      LetGo(bytes.data + let_go, bytes.data + pos);
      let_go = pos;
    }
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
  // The data are read again only when written out.
  LetGo(bytes->data, bytes->data + bytes->size);
  return SetLoad::Loaded;
}

uint64_t PatchSet::AppendedLength() const {
  uint64_t total = 0;
  for (const PatchEntry& e : entries)
    if (e.target != -1) total += e.length;
  return total;
}
