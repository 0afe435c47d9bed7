#include "dialog.h"

#include "controls.h"

namespace ui {

namespace {

// The messages whose answer a dialog procedure returns itself instead of
// leaving it in DWLP_MSGRESULT.
bool AnsweredDirectly(UINT message) {
  switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
      return true;
    default:
      return false;
  }
}

}  // namespace

void DataExchange::Bind(int id, Control& control) const {
  control.Attach(GetDlgItem(dialog_, id));
}

INT_PTR Dialog::DoModal() {
  return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(template_id_), owner_,
                         Procedure, reinterpret_cast<LPARAM>(this));
}

const MessageMap* Dialog::GetMessageMap() const {
  static constexpr MessageEntry entries[] = {
      OnClicked<&Dialog::OnOK>(IDOK),
      OnClicked<&Dialog::OnCancel>(IDCANCEL),
  };
  static constexpr MessageMap map{nullptr, entries, std::size(entries)};
  return &map;
}

void Dialog::DoDataExchange(DataExchange&) {}

BOOL Dialog::OnInitDialog() {
  DataExchange exchange(window_);
  DoDataExchange(exchange);
  return TRUE;
}

void Dialog::OnOK() { EndDialog(IDOK); }

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

void Dialog::RunCommand(const std::function<void()>& handler) { handler(); }

void Dialog::EndDialog(INT_PTR result) { ::EndDialog(window_, result); }

void Dialog::ShowWindow(int command) { ::ShowWindow(window_, command); }

INT_PTR CALLBACK Dialog::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<Dialog*>(lparam);
    SetWindowLongPtrW(window, DWLP_USER, lparam);
    self->window_ = window;
    return self->Initialise();
  }
  auto* self = reinterpret_cast<Dialog*>(GetWindowLongPtrW(window, DWLP_USER));
  // The messages before WM_INITDIALOG belong to the dialog manager.
  if (!self) return FALSE;
  if (message == WM_NCDESTROY) {
    self->window_ = nullptr;
    return FALSE;
  }
  return self->Dispatch(message, wparam, lparam);
}

// A dialog whose template leaves its place to the system, and that did not
// move itself while initialising, opens centred, with the size it has then.
INT_PTR Dialog::Initialise() {
  RECT before;
  GetWindowRect(window_, &before);
  BOOL result = OnInitDialog();
  RECT after;
  GetWindowRect(window_, &after);
  if (TemplateAtOrigin() && before.left == after.left && before.top == after.top)
    CentreOnOwnerOrWorkArea();
  return result;
}

INT_PTR Dialog::Dispatch(UINT message, WPARAM wparam, LPARAM lparam) {
  const MessageEntry* entry = Find(message, wparam);
  if (!entry) return FALSE;
  // Handlers can run nested message loops (boxes, other dialogs), in which
  // this dialog handles further messages.
  const bool outer_request = default_requested_;
  default_requested_ = false;
  LRESULT answer = Call(*entry, message, wparam, lparam);
  const bool wants_default = default_requested_;
  default_requested_ = outer_request;
  if (wants_default) return FALSE;
  if (AnsweredDirectly(message)) return static_cast<INT_PTR>(answer);
  SetWindowLongPtrW(window_, DWLP_MSGRESULT, answer);
  return TRUE;
}

const MessageEntry* Dialog::Find(UINT message, WPARAM wparam) const {
  if (message == WM_COMMAND && HIWORD(wparam) != BN_CLICKED) return nullptr;
  for (const MessageMap* map = GetMessageMap(); map; map = map->base) {
    for (size_t i = 0; i < map->count; ++i) {
      const MessageEntry& entry = map->entries[i];
      if (entry.message != message) continue;
      if (message != WM_COMMAND || static_cast<WORD>(entry.id) == LOWORD(wparam)) return &entry;
    }
  }
  return nullptr;
}

LRESULT Dialog::Call(const MessageEntry& entry, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_COMMAND) return entry.thunk(*this, wparam, lparam);
  LRESULT answer = 0;
  RunCommand([&] { answer = entry.thunk(*this, wparam, lparam); });
  return answer;
}

bool Dialog::TemplateAtOrigin() const {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(template_id_), RT_DIALOG);
  if (!found) return false;
  const auto* words = static_cast<const WORD*>(LockResource(LoadResource(module, found)));
  if (!words) return false;
  // DLGTEMPLATEEX: version 1, signature 0xFFFF, help id, extended style,
  // style, item count, then x and y. DLGTEMPLATE: style, extended style,
  // item count, x, y.
  const bool extended = words[0] == 1 && words[1] == 0xFFFF;
  const WORD* position = extended ? words + 9 : words + 5;
  return position[0] == 0 && position[1] == 0;
}

void Dialog::CentreOnOwnerOrWorkArea() {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& work = monitor.rcWork;

  RECT around = work;
  HWND owner = GetWindow(window_, GW_OWNER);
  if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &around);

  RECT own;
  GetWindowRect(window_, &own);
  const LONG width = own.right - own.left, height = own.bottom - own.top;
  LONG left = (around.left + around.right - width) / 2;
  LONG top = (around.top + around.bottom - height) / 2;
  // Kept inside the work area, the top left corner first.
  if (left + width > work.right) left = work.right - width;
  if (top + height > work.bottom) top = work.bottom - height;
  if (left < work.left) left = work.left;
  if (top < work.top) top = work.top;
  SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace ui
