#pragma once

#include "win32_api.h"

#include <string>

// The system's message box, as MessageBoxW shows it (caption, owner, icon
// and its sound, the buttons and their keys, Ctrl+C, the text whole in its
// static control), made wide enough for its text where the system measured
// the text narrower than it draws it: Wine does so with its own fonts at
// 96 DPI, by a pixel in some tens of Cyrillic letters, and cuts the last
// letters of a line off. A retry box's buttons read Повторить and Отмена
// on every system. Every message of the program goes through here.
int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style);
