#include "dpi.h"

namespace ui {

UINT WindowDpi(HWND window) {
  // Looked up, not imported: older systems have no such function and would
  // refuse to start the program.
  using PerWindow = UINT(WINAPI*)(HWND);
  static const auto per_window = reinterpret_cast<PerWindow>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (per_window) {
    if (const UINT dpi = per_window(window)) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

RECT Scaled(const RECT& pixels, UINT dpi) {
  return {Scaled(pixels.left, dpi), Scaled(pixels.top, dpi), Scaled(pixels.right, dpi),
          Scaled(pixels.bottom, dpi)};
}

}  // namespace ui
