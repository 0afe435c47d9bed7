// The contract's host: the Win32 one, as the product runs it, here under
// Wine.
#include "win32_api.h"

#include <cstdlib>

#include "contract_host.h"
#include "cp1251.h"
#include "scratch.h"
#include "win32_platform.h"

namespace contract {

namespace {

std::wstring Wide(const std::string& name) {
  std::u16string text = cp1251::ToUtf16(name);
  return std::wstring(text.begin(), text.end());
}

}  // namespace

std::unique_ptr<Platform> NewPlatform() { return std::make_unique<Win32Platform>(); }

std::u16string FullPath(const std::string& name) {
  if (name.size() > 1 && name[1] == ':') {
    std::wstring full = Wide(name);
    return std::u16string(full.begin(), full.end());
  }
  wchar_t cwd[MAX_PATH];
  std::wstring full(cwd, GetCurrentDirectoryW(MAX_PATH, cwd));
  full += L"\\" + Wide(name);
  return std::u16string(full.begin(), full.end());
}

bool OthersMayOpen(const std::string& name) {
  HANDLE h = CreateFileW(Wide(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

bool KeepsOthersOut() { return true; }

// Made on the Unix side by the script that starts this run
// (with-unix-files.sh), which names its folder in VLM_UNIX_FILES.
std::string UnixFiles() {
  const char* folder = std::getenv("VLM_UNIX_FILES");
  if (!folder || !*folder) return {};
  std::wstring path = WindowsPathOf(folder) + L"\\";
  return cp1251::FromUtf16(std::u16string(path.begin(), path.end()));
}

// Under Wine a folder's flush reaches no call of the Unix side that this
// run could watch.
std::optional<std::vector<std::u16string>> FoldersFlushed() { return std::nullopt; }

}  // namespace contract
