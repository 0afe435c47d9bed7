#pragma once

#include "win32_api.h"

#include <optional>
#include <string>
#include <vector>

// A dialog template resource (the extended form that DIALOGEX makes), read
// back field by field so that tests can compare it with what the window
// must be.
struct DialogItem {
  DWORD style = 0;
  DWORD ex_style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  int id = 0;
  std::wstring class_name;  // the predefined classes by name: "Button", "Static"...
  std::wstring text;
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD ex_style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::wstring menu;
  std::wstring class_name;
  std::wstring caption;
  WORD point_size = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE char_set = 0;
  std::wstring face;
  std::vector<DialogItem> items;
};

// Template `number` of the executable at `exe`; nothing when it has none
// or it is not in the extended form.
std::optional<DialogTemplate> LoadDialogTemplate(const std::wstring& exe, int number);
