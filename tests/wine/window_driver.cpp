/*
 * Starts a program and works its windows from another process: finds them by their contents, sends
 * them input and reads back text, state and pixels. The program changes its windows in its own
 * time, so searches and effects are polled for through WaitUntil. Clicks, keys and commands are
 * posted, which means a call can return before the program has acted; text goes through sent
 * messages with a time limit. Drag uses real mouse input instead, and so needs the pointer to
 * itself.
 */
#include "window_driver.h"

namespace driver {

namespace {

constexpr DWORD kPollMs = 20;
constexpr DWORD kIconPatience = 5000;
constexpr int kBoxTextId = 0xFFFF;
constexpr int kPathBoxId = 1000;
// The file name box: an edit in the shell dialog; in the classic one a
// combo box with the edit somewhere inside.
constexpr int kShellFileNameId = 0x480;
constexpr int kClassicFileNameId = 0x47C;

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// The class Windows gives its dialogs, message boxes included, so the tests below tell them apart
// by their controls.
bool IsDialog(HWND window) { return ClassOf(window) == L"#32770"; }

// Handed to Check by address; that holds because EnumWindows returns only after its last callback.
struct Search {
  DWORD process_id;
  const std::function<bool(HWND)>* match;
  HWND found;
};

// TRUE moves on to the next window and FALSE ends the enumeration, so the first match wins.
BOOL CALLBACK Check(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->process_id) return TRUE;
  if (!IsWindowVisible(window)) return TRUE;
  if (!(*search->match)(window)) return TRUE;
  search->found = window;
  return FALSE;
}

HWND FindVisible(DWORD process_id, const std::function<bool(HWND)>& match) {
  Search search{process_id, &match, nullptr};
  EnumWindows(Check, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Queued, not sent: a click that opens a modal box would otherwise hold this process until the box
// closed.
void Post(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  PostMessageW(window, message, wparam, lparam);
}

// EnumChildWindows visits children of children too, so the edit is found at any depth.
BOOL CALLBACK FindEdit(HWND window, LPARAM param) {
  if (ClassOf(window) != L"Edit") return TRUE;
  *reinterpret_cast<HWND*>(param) = window;
  return FALSE;
}

}  // namespace

// The condition is tested before the clock, so it runs at least once, even with a timeout of 0. A
// slow condition can overrun the deadline.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeout_ms) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  while (!condition()) {
    if (GetTickCount64() >= deadline) return false;
    Sleep(kPollMs);
  }
  return true;
}

Program::Program(const std::wstring& exe, const std::wstring& tail, const std::wstring& folder) {
  // Quotes keep a path with spaces as one argument; tail goes in as given, so its own quoting is
  // the caller's. CreateProcessW may write to this buffer, hence a string of our own.
  std::wstring command_line = L"\"" + exe + L"\"" + (tail.empty() ? L"" : L" " + tail);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &process))
    return;
  CloseHandle(process.hThread);
  // While this handle is open Windows does not reuse the process id, by which windows are matched.
  process_ = process.hProcess;
  process_id_ = process.dwProcessId;
}

Program::~Program() {
  if (!process_) return;
  if (running()) {
    TerminateProcess(process_, 255);
    // TerminateProcess returns before the process is gone; the wait makes sure that it has ended.
    WaitForSingleObject(process_, INFINITE);
  }
  CloseHandle(process_);
}

bool Program::running() const {
  return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

bool Program::WaitForExit(DWORD timeout_ms) const {
  return process_ && WaitForSingleObject(process_, timeout_ms) == WAIT_OBJECT_0;
}

// STILL_ACTIVE comes back both while the program runs and when it never started, so wait for the
// exit first.
DWORD Program::exit_code() const {
  DWORD code = STILL_ACTIVE;
  if (process_) GetExitCodeProcess(process_, &code);
  return code;
}

// The lambda keeps the window it finds in found; on a timeout that is still null.
HWND Program::WaitFor(const std::function<bool(HWND)>& match, DWORD timeout_ms) const {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindVisible(process_id_, match)) != nullptr; }, timeout_ms);
  return found;
}

HWND Program::WaitForMainWindow(DWORD timeout_ms) const { return WaitFor(IsMainWindow, timeout_ms); }

HWND Program::WaitForBox(DWORD timeout_ms) const { return WaitFor(IsMessageBox, timeout_ms); }

HWND Program::WaitForFileDialog(DWORD timeout_ms) const {
  return WaitFor(IsFileDialog, timeout_ms);
}

HWND Program::WaitForCredits(DWORD timeout_ms) const {
  return WaitFor(IsCreditsWindow, timeout_ms);
}

bool IsMainWindow(HWND window) { return IsDialog(window) && GetDlgItem(window, kPathBoxId); }

bool IsFileDialog(HWND window) {
  return IsDialog(window) &&
         (GetDlgItem(window, kShellFileNameId) || GetDlgItem(window, kClassicFileNameId));
}

// Text controls in other dialogs can carry the same id, so the main window and file dialogs are
// ruled out.
bool IsMessageBox(HWND window) {
  return IsDialog(window) && GetDlgItem(window, kBoxTextId) && !IsMainWindow(window) &&
         !IsFileDialog(window);
}

// A dialog with no controls and no title: only the credits are like that.
bool IsCreditsWindow(HWND window) {
  return IsDialog(window) && !GetWindow(window, GW_CHILD) && GetWindowTextLengthW(window) == 0;
}

// Asks by message because GetWindowTextW does not fetch the text of a control in another process.
std::wstring WindowText(HWND window) {
  if (!window) return L"";
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kPatience, &length))
    return L"";
  // Room for the closing null, which the resize drops: for "abc" length is 3, the buffer 4 and
  // copied 3.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, kPatience, &copied))
    return L"";
  text.resize(copied);
  return text;
}

ControlState Inspect(HWND dialog, int id) {
  ControlState state;
  HWND control = GetDlgItem(dialog, id);
  if (!control) return state;
  state.exists = true;
  // The control's own style bit: IsWindowVisible would also be false when a parent is hidden.
  state.visible = (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
  state.enabled = IsWindowEnabled(control);
  state.text = WindowText(control);
  state.class_name = ClassOf(control);
  return state;
}

// True means that the click was queued, not that it has been handled.
bool Press(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (!button || !IsWindowVisible(button) || !IsWindowEnabled(button)) return false;
  Post(button, BM_CLICK, 0, 0);
  return true;
}

// Unlike Press, does not look for a control or check that it is enabled.
void Command(HWND window, int id) { Post(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// Goes to the focused control of the window's thread, as a typed key would, or to the window when
// there is none.
void Key(HWND window, UINT virtual_key) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  HWND target = window;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus)
    target = info.hwndFocus;
  const UINT scan = MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC);
  Post(target, WM_KEYDOWN, virtual_key, 1 | (scan << 16));
  // Bits 30 and 31 mark a key that was down and is now released. With scan code 1, down is
  // 0x00010001 and up 0xC0010001.
  Post(target, WM_KEYUP, virtual_key, 1 | (scan << 16) | (3u << 30));
}

void AltKey(HWND window, wchar_t letter) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  HWND target = window;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus)
    target = info.hwndFocus;
  // Bit 29: Alt is down.
  Post(target, WM_SYSCHAR, letter, 1 | (1u << 29));
}

void CloseBox(HWND window) { Post(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

void MouseDown(HWND window, POINT client) {
  Post(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
}

void MouseUp(HWND window, POINT client) {
  Post(window, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
}

bool InMoveLoop(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) &&
         (info.flags & GUI_INMOVESIZE);
}

// from is a screen position and by an offset. A window at (100, 100) dragged by (30, -10) must
// reach (130, 90).
bool Drag(HWND window, POINT from, POINT by) {
  auto mouse = [](DWORD flags, POINT to = {}) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    // Absolute positions go from 0 to 65535 across the primary screen.
    input.mi.dx = MulDiv(to.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    // On a screen 768 high, y = 0 gives 0 and y = 767 gives 65535.
    input.mi.dy = MulDiv(to.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    SendInput(1, &input, sizeof input);
  };
  // Moved as input, not by SetCursorPos, so that the window system and
  // every program agree on where the pointer is when the move starts.
  auto move_to = [&](POINT to) {
    mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, to);
    return WaitUntil([&] {
      POINT at;
      return GetCursorPos(&at) && at.x == to.x && at.y == to.y;
    });
  };
  RECT start;
  GetWindowRect(window, &start);
  if (!move_to(from)) return false;
  mouse(MOUSEEVENTF_LEFTDOWN);
  // The move loop must have begun before the pointer travels, or the window would not follow it.
  const bool moved = WaitUntil([&] { return InMoveLoop(window); }) &&
                     move_to({from.x + by.x, from.y + by.y}) && WaitUntil([&] {
    RECT now;
    GetWindowRect(window, &now);
    return now.left == start.left + by.x && now.top == start.top + by.y;
  });
  // Released whatever happened, so that no later test finds it held.
  mouse(MOUSEEVENTF_LEFTUP);
  // The wait stands first so that it runs even after a failed move.
  return WaitUntil([&] { return !InMoveLoop(window); }) && moved;
}

SeenBox ReadBox(HWND box) {
  return {WindowText(box), WindowText(GetDlgItem(box, kBoxTextId)), BoxIcon(box, kIconPatience)};
}

// Posts what a click on the button would send; true once the box is destroyed.
bool AnswerBox(HWND box, int button) {
  Post(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
  return WaitUntil([&] { return !IsWindow(box); });
}

HWND FileNameBox(HWND file_dialog) {
  if (HWND shell = GetDlgItem(file_dialog, kShellFileNameId)) return shell;
  HWND edit = nullptr;
  if (HWND classic = GetDlgItem(file_dialog, kClassicFileNameId))
    EnumChildWindows(classic, FindEdit, reinterpret_cast<LPARAM>(&edit));
  return edit;
}

// Sent, not posted: Windows carries the string to the other process only for a sent WM_SETTEXT.
bool TypeFileName(HWND file_dialog, const std::wstring& path) {
  HWND name = FileNameBox(file_dialog);
  DWORD_PTR ignored;
  return name && SendMessageTimeoutW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()),
                                     SMTO_ABORTIFHUNG, kPatience, &ignored);
}

// False too when the dialog stays open, as it does after a folder name, which it opens instead.
bool ChooseFile(HWND file_dialog, const std::wstring& path) {
  if (!TypeFileName(file_dialog, path)) return false;
  Post(file_dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
       reinterpret_cast<LPARAM>(GetDlgItem(file_dialog, IDOK)));
  return WaitUntil([&] { return !IsWindow(file_dialog); });
}

bool CancelFileDialog(HWND file_dialog) {
  Post(file_dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
       reinterpret_cast<LPARAM>(GetDlgItem(file_dialog, IDCANCEL)));
  return WaitUntil([&] { return !IsWindow(file_dialog); });
}

std::vector<uint32_t> ScreenPixels(const RECT& area) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  BITMAPINFO info{};
  // The negative height puts the top row first.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  // GDI may batch its drawing; the flush completes the copy before the bits are read directly.
  GdiFlush();
  const auto* begin = static_cast<const uint32_t*>(bits);
  std::vector<uint32_t> pixels(begin, begin + width * height);
  // The top byte is no part of the colour; cleared, it cannot make equal pictures differ.
  for (uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
  // A bitmap cannot be deleted while selected; its bits go with it, so the pixels were copied out
  // above.
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// Reads the screen, so whatever covers the window is in the picture. With the client corner at
// (200, 150), {10, 20, 40, 60} becomes {210, 170, 240, 210}.
std::vector<uint32_t> ClientPixels(HWND window, const RECT& area) {
  POINT origin{area.left, area.top};
  ClientToScreen(window, &origin);
  return ScreenPixels({origin.x, origin.y, origin.x + area.right - area.left,
                       origin.y + area.bottom - area.top});
}

SIZE OuterSize(HWND window) {
  RECT frame{};
  GetWindowRect(window, &frame);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

SIZE ClientSize(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  // A client rectangle starts at (0, 0), so right and bottom are the size.
  return {client.right, client.bottom};
}

// The primary monitor, which holds the point (0, 0), less the taskbar.
RECT WorkArea() {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
  return monitor.rcWork;
}

}  // namespace driver
