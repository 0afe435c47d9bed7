#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The bytes of one replacement set, or why the list could not be packed.
struct PackedSet {
  std::vector<uint8_t> bytes;
  std::string error;  // "LIST:LINE: ..." when packing failed, empty otherwise
};

// Packs the replacements a translation list names, in list order. Each
// line is TARGET<TAB>NAME<TAB>SOURCE: the entry number, the name inside the
// archive (UTF-8, stored as Windows-1251) and the file that replaces it,
// relative to the list's folder. Blank lines and lines starting with '#'
// are skipped.
PackedSet PackSetList(const std::filesystem::path& list);
