#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The bytes of one replacement set, or why the list could not be packed.
struct PackedSet {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> lines;  // the list's line of each replacement, from 1
  std::string error;            // "LIST:LINE: ..." when packing failed, empty otherwise
};

// Packs the replacements a translation list names, in list order. The list
// is UTF-8. Each line is TARGET<TAB>NAME<TAB>SOURCE: the entry number, the
// name inside the archive (stored as Windows-1251) and the file that
// replaces it, relative to the list's folder. No two lines share a NAME or
// a TARGET. Blank lines, and comments on a line of their own ('#' first,
// after any spaces), are skipped.
PackedSet PackSetList(const std::filesystem::path& list);
