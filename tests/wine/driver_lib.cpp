/*
 * Starts a program and polls for its message boxes, recording each one's caption, text and icon
 * before posting OK to it, until the program ends or the time is up. Windows are found by process
 * id and dialog class, and icons are recognised by comparing screen pixels with freshly drawn
 * system icons. One deadline covers the whole run, including the waits for icons and for boxes to
 * close. The icon check can also be used alone on a box the caller already has.
 */
#include "driver.h"

#include "window_driver.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace driver {

namespace {

constexpr DWORD kPollMs = 20;
constexpr DWORD kIconWaitMs = 5000;
constexpr int kMessageTextId = 0xFFFF;

struct Search {
  DWORD process_id;
  HWND found;
};

// Returning TRUE goes on to the next window; FALSE ends the enumeration with the first match kept.
BOOL CALLBACK CheckWindow(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->process_id || !IsWindowVisible(window)) return TRUE;
  // A longer class name is cut to fit, and so cannot equal the six characters of "#32770".
  wchar_t class_name[16];
  if (GetClassNameW(window, class_name, 16) && std::wstring(class_name) == L"#32770") {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// A message box is a visible top-level dialog; it is visible only once
// its text is in place.
HWND FindBox(DWORD process_id) {
  Search search{process_id, nullptr};
  EnumWindows(CheckWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring TextOf(HWND window) {
  if (!window) return L"";
  // One more for the terminator that GetWindowTextW writes; resize then cuts the text to the
  // length copied.
  std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
  text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
  return text;
}

BOOL CALLBACK CheckChild(HWND child, LPARAM param) {
  // These style bits mean different things in different classes: the value of SS_ICON is
  // BS_AUTOCHECKBOX on a button. Hence the class check that follows.
  if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) return TRUE;
  wchar_t class_name[16];
  if (!GetClassNameW(child, class_name, 16) || lstrcmpiW(class_name, L"Static") != 0) return TRUE;
  *reinterpret_cast<HWND*>(param) = child;
  return FALSE;
}

// 32-bit pixels of a width x height picture, drawn by draw into a memory
// bitmap.
template <typename Draw>
std::vector<uint32_t> Pixels(int width, int height, Draw draw) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  // The negative height puts the top row first, so element 0 is the top left pixel.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  draw(memory, screen, static_cast<uint32_t*>(bits));
  // GDI may batch its drawing; the bits can be read directly only after a flush.
  GdiFlush();
  const uint32_t* begin = static_cast<uint32_t*>(bits);
  std::vector<uint32_t> pixels(begin, begin + width * height);
  // The bitmap must be out of the device context before it can be deleted, and its bits go with
  // it, so the pixels were copied first.
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// Which system icon the box shows. Another process's icon handle is of no
// use here, so the icon is told by its pixels on the screen: once the box
// has painted, they equal one of the system icons drawn on the same
// background.
Icon IconOf(HWND box, ULONGLONG deadline) {
  HWND icon = nullptr;
  EnumChildWindows(box, CheckChild, reinterpret_cast<LPARAM>(&icon));
  if (!icon) return Icon::None;
  RECT at;
  GetWindowRect(icon, &at);
  const int width = at.right - at.left, height = at.bottom - at.top;
  // Compares at least once, even when the deadline has already passed. A box half painted or
  // covered by another window matches nothing and is tried again.
  do {
    std::vector<uint32_t> shown = Pixels(width, height, [&](HDC memory, HDC screen, uint32_t*) {
      BitBlt(memory, 0, 0, width, height, screen, at.left, at.top, SRCCOPY);
    });
    for (auto [id, kind] : {std::pair{IDI_EXCLAMATION, Icon::Warning}, {IDI_HAND, Icon::Stop},
                            {IDI_QUESTION, Icon::Question}}) {
      std::vector<uint32_t> drawn = Pixels(width, height, [&](HDC memory, HDC, uint32_t* bits) {
        // The top left pixel stands for the background, which relies on the icon being transparent
        // there.
        std::fill(bits, bits + width * height, shown[0]);
        DrawIconEx(memory, 0, 0, LoadIconW(nullptr, id), width, height, 0, nullptr, DI_NORMAL);
      });
      if (drawn == shown) return kind;
    }
    Sleep(kPollMs);
  } while (GetTickCount64() < deadline);
  return Icon::Other;
}

}  // namespace

Icon BoxIcon(HWND box, DWORD timeout_ms) { return IconOf(box, GetTickCount64() + timeout_ms); }

Outcome Run(const std::wstring& exe, const std::wstring& tail, const std::wstring& folder,
            DWORD timeout_ms) {
  Outcome outcome;
  Program program(exe, tail, folder);
  // A program that did not start gives finished as false and no boxes.
  if (!program.started()) return outcome;

  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  bool in_time = true;
  while (in_time) {
    if (HWND box = FindBox(program.process_id())) {
      // Everything is read before OK is posted, while the box still exists. With 2 seconds left of
      // the run, the icon gets those 2 and not the usual 5.
      outcome.boxes.push_back({TextOf(box), TextOf(GetDlgItem(box, kMessageTextId)),
                               IconOf(box, std::min(deadline, GetTickCount64() + kIconWaitMs))});
      // Posted rather than sent, so the driver does not wait for the program to handle it. The
      // loop below then waits for the box to go; otherwise the next search could record it twice.
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
      while (IsWindow(box) && (in_time = GetTickCount64() < deadline)) Sleep(kPollMs);
      continue;
    }
    // This wait is also the pause between two searches for a box.
    if (program.WaitForExit(kPollMs)) {
      outcome.finished = true;
      outcome.exit_code = program.exit_code();
      break;
    }
    in_time = GetTickCount64() < deadline;
  }
  return outcome;
}

}  // namespace driver
