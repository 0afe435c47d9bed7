#include "own_program.h"

#include <shellapi.h>

#include "library.h"

namespace ui {

namespace {

std::wstring OwnPath() {
  std::wstring path(32768, L'\0');
  // The returned length excludes the terminating null, so the resize leaves the bare path.
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

std::u16string OwnFolder() {
  const std::wstring path = OwnPath();
  const std::wstring folder = path.substr(0, path.rfind(L'\\'));
  return std::u16string(folder.begin(), folder.end());
}

StartedProgram::~StartedProgram() {
  if (process_) CloseHandle(process_);
}

DWORD StartedProgram::WaitForExit() const {
  // Call only when started() is true: a null handle has no process to wait on.
  WaitForSingleObject(process_, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process_, &status);
  return status;
}

StartedProgram StartAsAdministrator(HWND owner, const std::u16string& command_tail,
                                    const std::u16string& folder) {
  const std::wstring file = OwnPath(), tail = Wide(command_tail), directory = Wide(folder);
  SHELLEXECUTEINFOW run{};
  run.cbSize = sizeof run;
  // The caller says what to do when it does not start, in its own words.
  run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  run.hwnd = owner;
  run.lpVerb = L"runas";
  run.lpFile = file.c_str();
  run.lpParameters = tail.empty() ? nullptr : tail.c_str();
  run.lpDirectory = directory.c_str();
  run.nShow = SW_SHOWNORMAL;
  // The shell and the libraries it imports, only for this.
  const Library shell(L"shell32.dll");
  const auto shell_execute = shell.Find<BOOL(WINAPI*)(SHELLEXECUTEINFOW*)>("ShellExecuteExW");
  if (!shell_execute || !shell_execute(&run)) return StartedProgram(nullptr);
  return StartedProgram(run.hProcess);
}

}  // namespace ui
