#include <cwchar>

#include "main_window.h"
#include "startup.h"
#include "win32_platform.h"

namespace {

// Built during static initialisation, before anything else runs, and
// destroyed at process end; the mutex the platform takes lives as long.
Win32Platform platform;
CVlmSkf_rusApp theApp(platform, [] { RunMainWindow(platform); });

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR command_tail, int) {
  const wchar_t* tail = command_tail ? command_tail : L"";
  return static_cast<int>(theApp.InitInstance(std::u16string(tail, tail + std::wcslen(tail))));
}
