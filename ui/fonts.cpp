/*
 * Describes and creates the shared caption font.
 */
#include "fonts.h"

#include <cwchar>

Fonts theFonts;

Fonts::Fonts() {
  LOGFONTW description{};
  // Negative asks for a character height of 11 pixels, not a cell height.
  description.lfHeight = -11;
  description.lfWeight = FW_NORMAL;
  description.lfCharSet = RUSSIAN_CHARSET;
  std::wcscpy(description.lfFaceName, L"Ms Shell Dlg 2");
  normal2.CreateIndirect(description);
}
