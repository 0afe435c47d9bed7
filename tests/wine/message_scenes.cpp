// message_scenes.exe CASES: shows the messages of the file CASES through the
// product's host, as the executable shows its own, one after another, for
// message_ocr.py to read from the screen. CASES is UTF-8, a line
// "KIND<TAB>TEXT" a message: KIND is warning (Message), stop (ShowFailure),
// question (Ask) or retry (a Retry/Cancel box of the same place); "\n" in
// TEXT breaks the line. For each box, once it has stopped changing, it
// writes "box LEFT TOP WIDTH HEIGHT" (the screen rectangle of the box's
// text within the box) and answers the box when a line comes on its input;
// "end" comes last.
#include "win32_api.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cp1251.h"
#include "message_box.h"
#include "win32_platform.h"
#include "window_driver.h"

namespace {

struct Case {
  std::string kind;
  std::string text_utf8;
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "message_scenes: %s\n", what);
  std::exit(1);
}

std::vector<Case> ReadCases(const wchar_t* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) Fail("no cases");
  std::vector<Case> cases;
  for (std::string line; std::getline(file, line);) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string text;
    for (size_t i = tab + 1; i < line.size(); ++i) {
      if (line.compare(i, 2, "\\n") == 0) {
        text += "\r\n";
        ++i;
      } else {
        text += line[i];
      }
    }
    cases.push_back({line.substr(0, tab), text});
  }
  return cases;
}

struct Found {
  HWND box = nullptr;
};

BOOL CALLBACK FindOwnBox(HWND window, LPARAM param) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window) || !driver::IsMessageBox(window))
    return TRUE;
  reinterpret_cast<Found*>(param)->box = window;
  return FALSE;
}

// Photographed and answered from a thread of its own: the box's own
// thread is inside MessageBoxW until it is answered.
DWORD WINAPI Photographer(void* param) {
  const auto& cases = *static_cast<const std::vector<Case>*>(param);
  for (const Case& c : cases) {
    Found found;
    if (!driver::WaitUntil([&] {
          found = {};
          EnumWindows(FindOwnBox, reinterpret_cast<LPARAM>(&found));
          return found.box != nullptr;
        }))
      Fail("no box");
    HWND box = found.box;
    RECT text{}, client{};
    GetWindowRect(GetDlgItem(box, 0xFFFF), &text);
    GetClientRect(box, &client);
    MapWindowPoints(box, nullptr, reinterpret_cast<POINT*>(&client), 2);
    IntersectRect(&text, &text, &client);
    std::vector<uint32_t> last;
    driver::WaitUntil([&] {
      std::vector<uint32_t> now = driver::ScreenPixels(text);
      const bool still = now == last;
      last = std::move(now);
      return still;
    });
    std::printf("box %ld %ld %ld %ld\n", text.left, text.top, text.right - text.left,
                text.bottom - text.top);
    std::fflush(stdout);
    char answer[16];
    if (!std::fgets(answer, sizeof answer, stdin)) Fail("nobody reads the boxes");
    const int button = c.kind == "question" ? IDNO : c.kind == "retry" ? IDCANCEL : IDOK;
    if (!driver::AnswerBox(box, button)) Fail("the box did not go");
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: message_scenes CASES\n");
    return 64;
  }
  const std::vector<Case> cases = ReadCases(argv[1]);
  HANDLE photographer =
      CreateThread(nullptr, 0, Photographer, const_cast<std::vector<Case>*>(&cases), 0, nullptr);
  Win32Platform host;
  for (const Case& c : cases) {
    const std::u16string wide = cp1251::Utf8ToUtf16(c.text_utf8);
    const std::string text = cp1251::FromUtf16(wide);
    if (c.kind == "warning") host.Message(text);
    else if (c.kind == "stop") host.ShowFailure(text);
    else if (c.kind == "question") host.Ask(text);
    else if (c.kind == "retry")
      ShowMessageBox(nullptr, std::wstring(wide.begin(), wide.end()), L"message_scenes",
                     MB_RETRYCANCEL | MB_ICONEXCLAMATION);
    else Fail("unknown kind");
  }
  WaitForSingleObject(photographer, INFINITE);
  std::printf("end\n");
  std::fflush(stdout);
  return 0;
}
