// driver.exe EXE FOLDER [TAIL]: runs EXE in FOLDER with TAIL, verbatim, as
// the command line after its name, answers its message boxes and reports
// them, one line each in UTF-8 ("box ICON [CAPTION] TEXT"), then "exit N";
// its own status is the program's.
#include <cstdio>

#include "driver.h"

namespace {

std::string Utf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                 0, nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

const char* IconName(driver::Icon icon) {
  switch (icon) {
    case driver::Icon::None: return "no-icon";
    case driver::Icon::Warning: return "warning";
    case driver::Icon::Stop: return "stop";
    case driver::Icon::Other: break;
  }
  return "other-icon";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: driver EXE FOLDER [TAIL]\n");
    return 64;
  }
  driver::Outcome outcome = driver::Run(argv[1], argc > 3 ? argv[3] : L"", argv[2]);
  for (const driver::SeenBox& box : outcome.boxes)
    std::printf("box %s [%s] %s\n", IconName(box.icon), Utf8(box.caption).c_str(),
                Utf8(box.text).c_str());
  if (!outcome.finished) {
    std::printf("timeout\n");
    return 124;
  }
  std::printf("exit %lu\n", outcome.exit_code);
  return static_cast<int>(outcome.exit_code);
}
