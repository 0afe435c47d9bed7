// label_probe.dll, hooked into the product by the window tests: for each
// control of the dialog, the font it has been given and which characters of
// a text that font lacks (see label_probe.h).
#include "label_probe.h"

#include <richedit.h>

namespace {

// A rich edit control keeps no font of its own but the character format
// that it makes its fonts from: the same font, made here.
HFONT RichEditFont(HWND control, HDC dc) {
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  SendMessageW(control, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  LOGFONTW description{};
  description.lfHeight = -MulDiv(format.yHeight, GetDeviceCaps(dc, LOGPIXELSY), 1440);
  description.lfWeight = format.wWeight;
  description.lfCharSet = format.bCharSet;
  description.lfPitchAndFamily = format.bPitchAndFamily;
  lstrcpynW(description.lfFaceName, format.szFaceName, LF_FACESIZE);
  return CreateFontIndirectW(&description);
}

// Runs in the dialog's thread, which owns the controls and their fonts.
void ProbeLabels(LabelProbe& probe) {
  HDC dc = CreateCompatibleDC(nullptr);
  for (int i = 0; i < probe.count; ++i) {
    LabelFont& label = probe.labels[i];
    HWND control = GetDlgItem(probe.dialog, label.id);
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    HFONT made = font ? nullptr : RichEditFont(control, dc);
    if (made) font = made;
    LOGFONTW description{};
    GetObjectW(font, sizeof description, &description);
    label.height = description.lfHeight;
    HGDIOBJ before = SelectObject(dc, font);
    GetTextFaceW(dc, LF_FACESIZE, label.face);
    label.char_set = GetTextCharset(dc);
    WORD glyphs[64];
    const int length = lstrlenW(label.text);
    label.missing = 0;
    if (GetGlyphIndicesW(dc, label.text, length, glyphs, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
      label.missing = length;
    else
      for (int c = 0; c < length; ++c) label.missing += glyphs[c] == 0xFFFF;
    SelectObject(dc, before);
    if (made) DeleteObject(made);
  }
  DeleteDC(dc);
  probe.answered = TRUE;
}

// Probes into the mapping of the test with process id `test`.
void Answer(DWORD test) {
  wchar_t name[64];
  ProbeMappingName(test, name);
  HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, name);
  if (!mapping) return;
  if (void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(LabelProbe))) {
    ProbeLabels(*static_cast<LabelProbe*>(view));
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeHook(int code, WPARAM wparam,
                                                           LPARAM lparam) {
  static const UINT message = RegisterWindowMessageW(kProbeMessage);
  const auto& call = *reinterpret_cast<const CWPSTRUCT*>(lparam);
  if (code == HC_ACTION && call.message == message)
    Answer(DWORD(call.wParam));
  return CallNextHookEx(nullptr, code, wparam, lparam);
}
