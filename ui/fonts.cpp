#include "fonts.h"

#include <cwchar>

namespace {

constexpr BYTE kCyrillic = RUSSIAN_CHARSET;

void CreateShellFont(ui::Font& font, LONG weight) {
  LOGFONTW description{};
  description.lfHeight = -11;
  description.lfWeight = weight;
  description.lfCharSet = kCyrillic;
  std::wcscpy(description.lfFaceName, L"Ms Shell Dlg 2");
  font.CreateIndirect(description);
}

void CreateCourier(ui::Font& font, int height) {
  font.Create(height, 0, 0, 0, 500, 0, 0, 0, kCyrillic, 0, 0, 0, FF_SWISS, L"Courier New");
}

}  // namespace

mfont theFonts;

mfont::mfont() {
  CreateShellFont(normal1, FW_NORMAL);
  CreateShellFont(bold1, FW_BOLD);
  CreateShellFont(normal2, FW_NORMAL);
  CreateShellFont(bold2, FW_BOLD);
  CreateCourier(courier9, 9);
  CreateCourier(courier130, 130);
}
