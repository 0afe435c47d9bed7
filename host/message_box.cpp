#include "message_box.h"

#include <cstdint>
#include <cstring>

#include "cp1251.h"

namespace {

// The message box's text: a static control, as on Windows.
constexpr int kTextId = 0xFFFF;

// Whether this thread shows a box that has not been laid out yet.
thread_local bool box_to_fit = false;

// What DrawText draws the text of a left-aligned static control of
// `style` with.
UINT DrawFlagsOf(LONG style) {
  UINT flags = DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK;
  if (style & SS_NOPREFIX) flags |= DT_NOPREFIX;
  if (style & SS_EDITCONTROL) flags |= DT_EDITCONTROL;
  return flags;
}

// How far to the right `text` leaves ink when DrawText draws it in `font`
// into a rectangle `width` wide, unclipped: the measure of what the screen
// shows, whatever the font engine's own measure of it says.
int InkWidth(HFONT font, const std::wstring& text, int width, UINT flags) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old_font = SelectObject(dc, font);
  RECT lines{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), int(text.size()), &lines, flags | DT_CALCRECT);
  // Room beyond the rectangle for all that a line may overshoot it by.
  const int canvas_width = width + width / 4 + 32, height = lines.bottom;
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), canvas_width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP canvas = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  int ink = 0;
  if (canvas && height > 0) {
    HGDIOBJ old_bitmap = SelectObject(dc, canvas);
    auto* pixels = static_cast<uint32_t*>(bits);
    std::memset(pixels, 0xFF, size_t(canvas_width) * height * 4);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    RECT at{0, 0, width, height};
    DrawTextW(dc, text.c_str(), int(text.size()), &at, flags | DT_NOCLIP);
    GdiFlush();
    for (int y = 0; y < height; ++y)
      for (int x = canvas_width - 1; x >= ink; --x)
        if ((pixels[size_t(y) * canvas_width + x] & 0xFFFFFF) != 0xFFFFFF) {
          ink = x + 1;
          break;
        }
    SelectObject(dc, old_bitmap);
  }
  if (canvas) DeleteObject(canvas);
  SelectObject(dc, old_font);
  DeleteDC(dc);
  return ink;
}

RECT RectIn(HWND parent, HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Widens the box's text until all its ink is inside, and the box with
// it; the box keeps its centre and the buttons theirs in it.
void FitText(HWND box) {
  HWND static_text = GetDlgItem(box, kTextId);
  const LONG style = GetWindowLongW(static_text, GWL_STYLE);
  if (!static_text || (style & SS_TYPEMASK) != SS_LEFT) return;
  std::wstring text(GetWindowTextLengthW(static_text) + 1, L'\0');
  text.resize(GetWindowTextW(static_text, text.data(), int(text.size())));
  const auto font = reinterpret_cast<HFONT>(SendMessageW(static_text, WM_GETFONT, 0, 0));
  const RECT area = RectIn(box, static_text);
  const int width = area.right - area.left;
  // A wider line may take a word from the next one, and overshoot again.
  int fits = width;
  for (int tries = 0; tries < 8; ++tries) {
    const int ink = InkWidth(font, text, fits, DrawFlagsOf(style));
    if (ink <= fits) break;
    fits = ink;
  }
  const int more = fits - width;
  if (more <= 0) return;
  const UINT keep = SWP_NOZORDER | SWP_NOACTIVATE;
  SetWindowPos(static_text, nullptr, 0, 0, fits, area.bottom - area.top, keep | SWP_NOMOVE);
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[16] = {};
    GetClassNameW(child, name, 16);
    if (lstrcmpiW(name, L"Button") != 0) continue;
    const RECT button = RectIn(box, child);
    SetWindowPos(child, nullptr, button.left + more / 2, button.top, 0, 0, keep | SWP_NOSIZE);
  }
  RECT frame{};
  GetWindowRect(box, &frame);
  SetWindowPos(box, nullptr, frame.left - more / 2, frame.top, frame.right - frame.left + more,
               frame.bottom - frame.top, keep);
}

// A retry box's buttons in Russian, as its text is, whatever the system's
// language: MB_RETRYCANCEL captions them in the system's.
constexpr cp1251::Text kRetryButton{u8"Повторить"};
constexpr cp1251::Text kCancelButton{u8"Отмена"};

void CaptionRetryButtons(HWND box) {
  if (!GetDlgItem(box, IDRETRY)) return;
  const std::u16string retry = cp1251::ToUtf16(kRetryButton), cancel = cp1251::ToUtf16(kCancelButton);
  SetDlgItemTextW(box, IDRETRY, reinterpret_cast<const wchar_t*>(retry.c_str()));
  SetDlgItemTextW(box, IDCANCEL, reinterpret_cast<const wchar_t*>(cancel.c_str()));
}

// The box is laid out, and not yet drawn, when it is first activated.
LRESULT CALLBACK OnActivation(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_ACTIVATE && box_to_fit) {
    const auto window = reinterpret_cast<HWND>(wparam);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (lstrcmpW(name, L"#32770") == 0 && GetDlgItem(window, kTextId)) {
      // Once: the box is activated again when a window of its own closes.
      box_to_fit = false;
      CaptionRetryButtons(window);
      FitText(window);
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style) {
  const HHOOK hook = SetWindowsHookExW(WH_CBT, OnActivation, nullptr, GetCurrentThreadId());
  box_to_fit = true;
  const int answer = MessageBoxW(owner, text.c_str(), caption.c_str(), style);
  box_to_fit = false;
  if (hook) UnhookWindowsHookEx(hook);
  return answer;
}
