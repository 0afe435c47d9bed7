#pragma once

#include "win32_api.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "driver.h"

// Works a running program's windows from outside, as a player would with
// mouse and keyboard: reads controls and message boxes, presses buttons,
// answers boxes, fills in the file dialog. Everything that waits polls for
// its condition and gives up after a timeout.
namespace driver {

inline constexpr DWORD kPatience = 15000;

// Polls until `condition` holds; false when the timeout struck first.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeout_ms = kPatience);

// A program that the test starts and that is ended when the object goes,
// if it is still running then.
class Program {
 public:
  Program(const std::wstring& exe, const std::wstring& tail, const std::wstring& folder);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return process_ != nullptr; }
  DWORD process_id() const { return process_id_; }
  bool running() const;
  // Waits until it has ended; false on timeout.
  bool WaitForExit(DWORD timeout_ms = kPatience) const;
  DWORD exit_code() const;

  // Waits for a visible top-level window that matches; null on timeout.
  HWND WaitFor(const std::function<bool(HWND)>& match, DWORD timeout_ms = kPatience) const;

  HWND WaitForMainWindow(DWORD timeout_ms = kPatience) const;
  HWND WaitForBox(DWORD timeout_ms = kPatience) const;
  HWND WaitForFileDialog(DWORD timeout_ms = kPatience) const;
  HWND WaitForCredits(DWORD timeout_ms = kPatience) const;

 private:
  HANDLE process_ = nullptr;
  DWORD process_id_ = 0;
};

// What kind of window a top-level dialog of the product is.
bool IsMainWindow(HWND window);
bool IsMessageBox(HWND window);
bool IsFileDialog(HWND window);
bool IsCreditsWindow(HWND window);

struct ControlState {
  bool exists = false;
  bool visible = false;  // its own visible style, whatever its parent's state
  bool enabled = false;
  std::wstring text;
  std::wstring class_name;
};

ControlState Inspect(HWND dialog, int id);
// The text of any window of another process, as WM_GETTEXT gives it.
std::wstring WindowText(HWND window);

// Clicks the button as a player would: false when it is hidden or
// disabled, so that nobody could press it.
bool Press(HWND dialog, int id);
// The command a button or a key of the dialog manager would send.
void Command(HWND window, int id);
// A key pressed and released in the control that has the focus.
void Key(HWND window, UINT virtual_key);
// Alt and a letter, as the keyboard's layout gives it, in the control
// that has the focus: what presses a button by its access key.
void AltKey(HWND window, wchar_t letter);
// The close box, or Alt+F4.
void CloseBox(HWND window);
// Button messages posted to the window, at a point of its client area.
void MouseDown(HWND window, POINT client);
void MouseUp(HWND window, POINT client);
// True while the window's thread moves or sizes a window with the mouse.
bool InMoveLoop(HWND window);
// Real mouse input, in screen coordinates: the pointer goes to `from`,
// the left button down, the pointer on by `by`, the button up; each step
// waits for its effect. True when the window was moved by `by`.
bool Drag(HWND window, POINT from, POINT by);

SeenBox ReadBox(HWND box);
// Presses the button (OK, or Yes or No of a question) and waits for the
// box to go.
bool AnswerBox(HWND box, int button = IDOK);

// The edit control that takes the file name, in either dialog.
HWND FileNameBox(HWND file_dialog);
bool TypeFileName(HWND file_dialog, const std::wstring& path);
// Types the path into the file name box and confirms; false when the
// dialog did not go away.
bool ChooseFile(HWND file_dialog, const std::wstring& path);
// Leaves the file dialog without a choice.
bool CancelFileDialog(HWND file_dialog);

// What the screen shows of a rectangle, as 0x00RRGGBB pixels, row by row;
// of the screen, or of the window's client area.
std::vector<uint32_t> ScreenPixels(const RECT& area);
std::vector<uint32_t> ClientPixels(HWND window, const RECT& area);

SIZE OuterSize(HWND window);
SIZE ClientSize(HWND window);
RECT WorkArea();

}  // namespace driver
