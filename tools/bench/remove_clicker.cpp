// Presses Remove in the installer's main window and OK on the message box
// that follows, as a player would, so that the benchmark can time the
// executable's own uninstall under Wine. Ends with 0 once it has pressed
// OK, with 1 when nothing showed up in time.
#include <windows.h>

namespace {

// The main window's template names it; a message box takes the running
// file's name.
const wchar_t kWindowCaption[] = L"VlmSkf_rus";
const wchar_t kBoxCaption[] = L"VlmSkf_rus_dialogs_v2.2";
constexpr int kRemove = 3;

struct Search {
  bool want_box;
  HWND found;
};

BOOL CALLBACK Visit(HWND window, LPARAM param) {
  Search& search = *reinterpret_cast<Search*>(param);
  wchar_t caption[64] = {};
  GetWindowTextW(window, caption, 64);
  if (!IsWindowVisible(window) ||
      lstrcmpW(caption, search.want_box ? kBoxCaption : kWindowCaption) != 0)
    return TRUE;
  // A message box has its text in the static control 0xFFFF.
  const bool is_box = GetDlgItem(window, 0xFFFF) != nullptr;
  HWND wanted = GetDlgItem(window, is_box ? IDOK : kRemove);
  if (is_box == search.want_box && wanted && IsWindowEnabled(wanted)) {
    search.found = wanted;
    return FALSE;
  }
  return TRUE;
}

HWND WaitFor(bool box) {
  for (int i = 0; i < 30000; ++i) {
    Search search{box, nullptr};
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    Sleep(1);
  }
  return nullptr;
}

}  // namespace

int wmain() {
  HWND remove = WaitFor(false);
  if (!remove) return 1;
  PostMessageW(remove, BM_CLICK, 0, 0);
  HWND ok = WaitFor(true);
  if (!ok) return 1;
  PostMessageW(ok, BM_CLICK, 0, 0);
  return 0;
}
