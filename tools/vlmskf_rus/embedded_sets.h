#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform.h"

// The replacement sets linked into the tool, by number, as the
// executable carries them as data resources 129 to 135.
std::map<int, ByteView> EmbeddedSets();

// Where a replacement of a built-in set stands in the list it was packed
// from, as a translator looks for it: "set129.list:206" for replacement
// `index` (from 0) of set 129.
std::string ListLine(int set_number, uint32_t index);
