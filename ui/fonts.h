#pragma once

#include "gdi.h"

// The fonts the installer's windows draw with: the one the caption of the
// path box is written in. The one instance is built before start-up and
// lives until the process ends.
class Fonts {
 public:
  Fonts();

  ui::Font normal2;
};

extern Fonts theFonts;
