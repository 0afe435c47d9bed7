#pragma once

#include "win32_api.h"

#include <string_view>

// Thin wrappers over dialog items, attached by DataExchange::Bind.
namespace ui {

class Control {
 public:
  void Attach(HWND window) { window_ = window; }
  HWND hwnd() const { return window_; }

  void EnableWindow(bool enable) { ::EnableWindow(window_, enable); }

 protected:
  HWND window_ = nullptr;
};

class Button : public Control {};

// The rich edit classes of Riched32.dll are ANSI windows: text set through
// WM_SETTEXT would pass the ANSI code page and lose what it cannot hold.
class RichEdit : public Control {
 public:
  void SetText(std::u16string_view text);
};

}  // namespace ui
