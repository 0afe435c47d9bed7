#include "open_file_dialog.h"

#include <commdlg.h>
#include <shobjidl.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "library.h"

namespace ui {

namespace {

const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

struct Releaser {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <class T>
using ComRef = std::unique_ptr<T, Releaser>;

// The COM library for the length of one dialog.
class ComScope {
 public:
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }

 private:
  HRESULT result_;
};

std::optional<std::u16string> ChooseInShellDialog(IFileOpenDialog& dialog, HWND owner,
                                                  const OpenFileRequest& request) {
  // The shell dialog's own defaults already hide the read-only box and
  // require an existing folder; the file must exist as well.
  FILEOPENDIALOGOPTIONS options = 0;
  dialog.GetOptions(&options);
  dialog.SetOptions(options | FOS_FILEMUSTEXIST | FOS_FORCEFILESYSTEM);
  const COMDLG_FILTERSPEC filter{Wide(request.filter_description), Wide(request.filter_pattern)};
  dialog.SetFileTypes(1, &filter);
  dialog.SetFileName(Wide(request.initial_name));
  if (FAILED(dialog.Show(owner))) return std::nullopt;

  IShellItem* raw_item = nullptr;
  if (FAILED(dialog.GetResult(&raw_item))) return std::nullopt;
  ComRef<IShellItem> item(raw_item);
  PWSTR path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) return std::nullopt;
  std::u16string chosen(reinterpret_cast<const char16_t*>(path));
  CoTaskMemFree(path);
  return chosen;
}

std::optional<std::u16string> ChooseInClassicDialog(HWND owner, const OpenFileRequest& request) {
  std::u16string filter = request.filter_description + u'\0' + request.filter_pattern + u'\0';
  std::vector<wchar_t> file(32768, L'\0');
  std::copy(request.initial_name.begin(), request.initial_name.end(), file.begin());

  OPENFILENAMEW how{};
  how.lStructSize = sizeof how;
  how.hwndOwner = owner;
  how.lpstrFilter = Wide(filter);
  how.lpstrFile = file.data();
  how.nMaxFile = static_cast<DWORD>(file.size());
  how.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_EXPLORER;
  const Library dialogs(L"comdlg32.dll");
  const auto get_open_file_name = dialogs.Find<BOOL(WINAPI*)(OPENFILENAMEW*)>("GetOpenFileNameW");
  if (!get_open_file_name || !get_open_file_name(&how)) return std::nullopt;
  return std::u16string(reinterpret_cast<const char16_t*>(file.data()));
}

}  // namespace

std::optional<std::u16string> ChooseExistingFile(HWND owner, const OpenFileRequest& request) {
  ComScope com;
  IFileOpenDialog* raw_dialog = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&raw_dialog))))
    return ChooseInClassicDialog(owner, request);
  ComRef<IFileOpenDialog> dialog(raw_dialog);
  return ChooseInShellDialog(*dialog, owner, request);
}

}  // namespace ui
