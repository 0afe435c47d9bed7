#pragma once

#include <map>

#include "platform.h"

// The replacement sets linked into the tool, by number, as the
// executable carries them as data resources 129 to 135.
std::map<int, ByteView> EmbeddedSets();
