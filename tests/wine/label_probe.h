#pragma once

#include "win32_api.h"

// What the product's controls draw their labels with, read from inside
// the product: its font handles mean nothing in another process. The test
// fills in the dialog and each control's text, label_probe.dll fills in the
// rest in the product's memory, and the test reads it back.
struct LabelFont {
  int id;
  wchar_t text[64];  // the characters to look up in the control's font
  wchar_t face[LF_FACESIZE];
  int char_set;
  LONG height;  // the font's LOGFONT height
  int missing;  // characters of `text` that the font has no glyph for
};

struct LabelProbe {
  HWND dialog;
  int count;
  LabelFont labels[8];
};

// The entry point that the test starts as a thread in the product.
inline constexpr char kProbeEntry[] = "ProbeLabels";
