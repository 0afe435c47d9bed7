#pragma once

#include "win32_api.h"

// What the product's controls draw their labels with, read from inside
// the product: its font handles mean nothing in another process. The test
// fills in the dialog and each control's text in a named file mapping,
// label_probe.dll fills in the rest from the product's own window thread,
// and the test reads it back.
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
  BOOL answered;  // set by the probe once it has filled in the rest
};

// The WH_CALLWNDPROC hook that the test sets on the dialog's thread, which
// loads label_probe.dll into the product. No thread is made in the product:
// under Wine that needs the product to run a system call at the right
// moment, and the test's call waits for it for ever when it does not.
inline constexpr char kProbeHook[] = "ProbeHook";
// The registered message, sent to the dialog, on which the hook probes;
// its wParam is the test's process id, which names the mapping.
inline constexpr wchar_t kProbeMessage[] = L"VlmSkfLabelProbe";

// The name of the file mapping that holds the LabelProbe of the test with
// process id `test`.
inline void ProbeMappingName(DWORD test, wchar_t (&name)[64]) {
  wsprintfW(name, L"Local\\VlmSkfLabelProbe-%lu", test);
}
