#pragma once

#include "win32_api.h"

// A system library loaded for as long as one caller needs it, rather than
// imported: an imported one, and whatever it imports, loads at every start,
// unattended installs included, and under Wine that costs a run more than
// the rest of the program's own work.
class Library {
 public:
  explicit Library(const wchar_t* name) : module_(LoadLibraryW(name)) {}
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library() {
    if (module_) FreeLibrary(module_);
  }

  // The function `name` as type F, or null.
  template <class F>
  F Find(const char* name) const {
    if (!module_) return nullptr;
    // Through the function type that GCC lets stand for any other.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_;
};
