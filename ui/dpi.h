#pragma once

#include "win32_api.h"

// Sizes are given as pixels at 96 DPI and shown at the DPI of the window's
// monitor.
namespace ui {

inline constexpr UINT kBaseDpi = 96;

// The DPI of the monitor the window is on, where the system keeps one per
// window (Windows 10 1607 and later); else the system's own.
UINT WindowDpi(HWND window);

inline int Scaled(int pixels, UINT dpi) { return MulDiv(pixels, dpi, kBaseDpi); }

// Each edge on its own, so that rectangles that touch keep touching.
RECT Scaled(const RECT& pixels, UINT dpi);

}  // namespace ui
