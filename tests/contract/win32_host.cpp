// The contract's host: the Win32 one, as the product runs it, here under
// Wine.
#include "win32_api.h"

#include <cstdlib>
#include <functional>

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

bool folder_flushes_fail = false;
using FlushFunction = BOOL(WINAPI*)(HANDLE);
FlushFunction system_flush = nullptr;

// Every flush of this program, the host's among them, comes here first.
BOOL WINAPI Flush(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (folder_flushes_fail && GetFileInformationByHandle(handle, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetLastError(ERROR_IO_DEVICE);
    return FALSE;
  }
  return system_flush(handle);
}

// Points this program's import of FlushFileBuffers at Flush; false when
// the import is not found.
bool FlushesComeHere() {
  static const bool found = [] {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    const auto system = reinterpret_cast<FlushFunction>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "FlushFileBuffers"));
    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name; ++library) {
      for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk); slot->u1.Function;
           ++slot) {
        if (reinterpret_cast<FlushFunction>(slot->u1.Function) != system) continue;
        DWORD protection;
        VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &protection);
        system_flush = system;
        slot->u1.Function = reinterpret_cast<ULONG_PTR>(&Flush);
        VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
        return true;
      }
    }
    return false;
  }();
  return found;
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

// A folder another program holds, letting others only read it, does not
// open for the host's flush, which asks to write it too.
std::shared_ptr<void> FailFolderFlushes(FolderFlush how, const std::string& folder) {
  if (how == FolderFlush::DiskFails) {
    if (!FlushesComeHere()) return nullptr;
    folder_flushes_fail = true;
    return std::make_shared<Undo>([] { folder_flushes_fail = false; });
  }
  HANDLE held = CreateFileW(Wide(folder).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (held == INVALID_HANDLE_VALUE) return nullptr;
  auto hold = std::make_shared<Undo>([held] { CloseHandle(held); });
  // Only a hold that keeps out an open such as the host's counts.
  HANDLE as_host = CreateFileW(Wide(folder).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (as_host == INVALID_HANDLE_VALUE) return hold;
  CloseHandle(as_host);
  return nullptr;
}

// Under Wine a folder's flush reaches no call of the Unix side that this
// run could watch.
std::optional<std::vector<std::u16string>> FoldersFlushed() { return std::nullopt; }

}  // namespace contract
