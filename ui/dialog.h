#pragma once

#include "win32_api.h"

#include <cstddef>
#include <functional>
#include <iterator>

// A small modal-dialog layer on plain Win32: dialogs run from template
// resources, message tables chained from class to base, controls bound to
// their wrappers, and the standard OK and Cancel commands.
namespace ui {

class Control;
class Dialog;

// How a table entry reaches its member handler; the result is what the
// message answers.
using Thunk = LRESULT (*)(Dialog& dialog, WPARAM wparam, LPARAM lparam);

struct MessageEntry {
  UINT message;  // for WM_COMMAND: a button click of control `id`
  int id;
  Thunk thunk;
};

// One class's entries, looked at before those of its base.
struct MessageMap {
  const MessageMap* base;
  const MessageEntry* entries;
  size_t count;
};

template <auto handler>
struct HandlerThunk;

template <class D, void (D::*handler)()>
struct HandlerThunk<handler> {
  static LRESULT Call(Dialog& dialog, WPARAM, LPARAM) {
    (static_cast<D&>(dialog).*handler)();
    return 0;
  }
};

template <class D, BOOL (D::*handler)(HDC)>
struct HandlerThunk<handler> {
  static LRESULT Call(Dialog& dialog, WPARAM wparam, LPARAM) {
    return (static_cast<D&>(dialog).*handler)(reinterpret_cast<HDC>(wparam));
  }
};

template <class D, HCURSOR (D::*handler)()>
struct HandlerThunk<handler> {
  static LRESULT Call(Dialog& dialog, WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>((static_cast<D&>(dialog).*handler)());
  }
};

template <class D, void (D::*handler)(UINT, POINT)>
struct HandlerThunk<handler> {
  static LRESULT Call(Dialog& dialog, WPARAM wparam, LPARAM lparam) {
    // Client coordinates are signed 16-bit halves.
    POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    (static_cast<D&>(dialog).*handler)(static_cast<UINT>(wparam), point);
    return 0;
  }
};

template <class D, void (D::*handler)(WPARAM, LPARAM)>
struct HandlerThunk<handler> {
  static LRESULT Call(Dialog& dialog, WPARAM wparam, LPARAM lparam) {
    (static_cast<D&>(dialog).*handler)(wparam, lparam);
    return 0;
  }
};

template <auto handler>
constexpr MessageEntry OnMessage(UINT message) {
  return {message, 0, &HandlerThunk<handler>::Call};
}

template <auto handler>
constexpr MessageEntry OnClicked(int id) {
  return {WM_COMMAND, id, &HandlerThunk<handler>::Call};
}

// Handed to DoDataExchange to attach wrappers to the dialog's items.
class DataExchange {
 public:
  explicit DataExchange(HWND dialog) : dialog_(dialog) {}
  void Bind(int id, Control& control) const;

 private:
  HWND dialog_;
};

class Dialog {
 public:
  // `owner`: the window that owns this one while it runs, if any; it stays
  // disabled meanwhile.
  explicit Dialog(int template_id, HWND owner = nullptr) : template_id_(template_id), owner_(owner) {}
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;
  virtual ~Dialog() = default;

  // Runs the dialog until it ends.
  INT_PTR DoModal();

  HWND hwnd() const { return window_; }

 protected:
  virtual const MessageMap* GetMessageMap() const;
  virtual void DoDataExchange(DataExchange& exchange);
  // Binds the controls; TRUE lets the dialog manager set the focus, FALSE
  // says that the dialog has set it.
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  // Runs the handler of a command. A window that can tell the player why
  // one failed overrides it, so that the failure ends the command and not
  // the run.
  virtual void RunCommand(const std::function<void()>& handler);

  void EndDialog(INT_PTR result);
  void ShowWindow(int command);
  // From inside a handler: let the dialog manager handle the message too,
  // as if no table held it.
  void Default() { default_requested_ = true; }

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR Initialise();
  INT_PTR Dispatch(UINT message, WPARAM wparam, LPARAM lparam);
  const MessageEntry* Find(UINT message, WPARAM wparam) const;
  LRESULT Call(const MessageEntry& entry, UINT message, WPARAM wparam, LPARAM lparam);
  bool TemplateAtOrigin() const;
  void CentreOnOwnerOrWorkArea();

  const int template_id_;
  const HWND owner_;
  HWND window_ = nullptr;
  bool default_requested_ = false;
};

}  // namespace ui
