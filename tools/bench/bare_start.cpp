// What any Win32 program of ours pays under Wine before it does anything:
// it starts, loads the rich-edit library the installer's windows need, and
// ends. The benchmark sets the executable's runs beside this one's.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  return LoadLibraryW(L"Riched32.dll") ? 0 : 1;
}
