/*
 * Looks up an ntdll export without calling it.
 */
#include "under_wine.h"

#include "win32_api.h"

bool RunsUnderWine() {
  // This takes no reference, so none is freed.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}
