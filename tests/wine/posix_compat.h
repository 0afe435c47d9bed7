#pragma once

// The game-folder builder makes its temporary folders with mkdtemp, which
// the Windows C library lacks; this stands in for it in the cross build.
#include <direct.h>
#include <io.h>

#include <cstring>

inline char* mkdtemp(char* pattern) {
  if (_mktemp_s(pattern, std::strlen(pattern) + 1) != 0) return nullptr;
  return _mkdir(pattern) == 0 ? pattern : nullptr;
}
