#pragma once

#include "gdi.h"

// The fonts the installer's windows draw with. The one instance is built
// before start-up and lives until the process ends.
class mfont {
 public:
  mfont();
  virtual ~mfont() = default;

  ui::Font normal1;
  ui::Font bold1;
  ui::Font normal2;
  ui::Font bold2;
  ui::Font courier9;
  ui::Font courier130;
};

extern mfont theFonts;
