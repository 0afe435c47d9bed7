// screenshot_scenes.exe PRODUCT SET: puts the product's windows on the
// screen, scene by scene, for tools/screenshots.sh to photograph. For each
// scene it writes "shot NAME LEFT TOP WIDTH HEIGHT" (the screen rectangle
// of the windows to keep) and waits for a line on its input before it goes
// on; "end" comes last. SET is "all", or a name for the session's DPI and
// fonts, under which the two windows are photographed as they open, and
// four of the messages.
#include "win32_api.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "window_driver.h"

namespace {

constexpr int kInstall = 1, kRemove = 3, kBrowse = 4, kAuthors = 5;
const std::wstring kGames = L"C:\\Games";
const std::wstring kGameFolder = kGames + L"\\Velmoria Skyforge";

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "screenshot_scenes: %s\n", what);
  std::exit(1);
}

HWND Need(HWND window, const char* what) {
  if (!window) Fail(what);
  return window;
}

BOOL CALLBACK FindList(HWND window, LPARAM param) {
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  if (std::wstring(name) != L"SysListView32") return TRUE;
  *reinterpret_cast<HWND*>(param) = window;
  return FALSE;
}

// How many entries the file dialog lists.
int Listed(HWND dialog) {
  HWND list = nullptr;
  EnumChildWindows(dialog, FindList, reinterpret_cast<LPARAM>(&list));
  return list ? static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) : -1;
}

// Once the windows have stopped changing, asks for the picture.
void Shot(const char* name, const std::vector<HWND>& windows) {
  RECT area{};
  for (HWND window : windows) {
    RECT frame;
    GetWindowRect(window, &frame);
    if (IsRectEmpty(&area)) area = frame;
    else UnionRect(&area, &area, &frame);
  }
  std::vector<uint32_t> last;
  driver::WaitUntil([&] {
    std::vector<uint32_t> now = driver::ScreenPixels(area);
    const bool still = now == last;
    last = std::move(now);
    return still;
  });
  std::printf("shot %s %ld %ld %ld %ld\n", name, area.left, area.top, area.right - area.left,
              area.bottom - area.top);
  std::fflush(stdout);
  char answer[16];
  if (!std::fgets(answer, sizeof answer, stdin)) Fail("nobody takes the pictures");
}

void Close(const driver::Program& product, HWND window) {
  driver::CloseBox(window);
  if (!product.WaitForExit()) Fail("the window did not close");
}

void AllScenes(const std::wstring& exe) {
  {
    driver::Program product(exe, L"", kGameFolder);
    HWND window = Need(product.WaitForMainWindow(), "no main window in the game folder");
    Shot("main-game-folder", {window});
    if (!driver::Press(window, kInstall)) Fail("Install is not enabled");
    HWND box = Need(product.WaitForBox(), "no message after the install");
    Shot("main-install-done", {window, box});
    driver::AnswerBox(box);
    if (!product.WaitForExit()) Fail("the window did not close after the install");
  }
  {
    driver::Program product(exe, L"", kGameFolder);
    HWND window = Need(product.WaitForMainWindow(), "no main window after the install");
    Shot("main-after-install", {window});
    Close(product, window);
  }
  {
    driver::Program product(exe, L"", kGames);
    HWND window = Need(product.WaitForMainWindow(), "no main window elsewhere");
    Shot("main-elsewhere", {window});
    if (!driver::Press(window, kBrowse)) Fail("no browse button");
    HWND dialog = Need(product.WaitForFileDialog(), "no file dialog");
    // A folder typed in and confirmed opens it in the dialog.
    driver::TypeFileName(dialog, kGameFolder);
    driver::Press(dialog, IDOK);
    if (!driver::WaitUntil([&] { return Listed(dialog) == 3; }))  // DLC, data, the game
      Fail("the file dialog did not open the game folder");
    const std::wstring game = kGameFolder + L"\\VelmoriaSkyforge.exe";
    driver::TypeFileName(dialog, L"VelmoriaSkyforge.exe");
    Shot("file-dialog", {dialog});
    if (!driver::ChooseFile(dialog, game)) Fail("the file dialog did not take the file");
    driver::WaitUntil([&] { return driver::Inspect(window, 1000).text == kGameFolder; });
    Shot("main-after-choice", {window});
    Close(product, window);
  }
  {
    driver::Program product(exe, L"", kGameFolder);
    HWND window = Need(product.WaitForMainWindow(), "no main window for the credits");
    driver::Command(window, kAuthors);
    HWND credits = Need(product.WaitForCredits(), "no credits window");
    Shot("credits", {credits});
    driver::Key(credits, VK_ESCAPE);
    driver::WaitUntil([&] { return IsWindowVisible(window) != 0; });
    Close(product, window);
  }
}

// Presses the button and photographs each message box that follows, which
// the product shows over its window, until it closes.
void Messages(const std::wstring& exe, int button, const std::vector<std::string>& names) {
  driver::Program product(exe, L"", kGameFolder);
  HWND window = Need(product.WaitForMainWindow(), "no main window for the messages");
  if (!driver::Press(window, button)) Fail("the button is not enabled");
  for (const std::string& name : names) {
    HWND box = Need(product.WaitForBox(), "no message");
    Shot(name.c_str(), {box});
    driver::AnswerBox(box);
  }
  if (!product.WaitForExit()) Fail("the window did not close after its messages");
}

void LookScenes(const std::wstring& exe, const std::string& look) {
  driver::Program product(exe, L"", kGameFolder);
  HWND window = Need(product.WaitForMainWindow(), "no main window");
  Shot(("main-" + look).c_str(), {window});
  driver::Command(window, kAuthors);
  HWND credits = Need(product.WaitForCredits(), "no credits window");
  Shot(("credits-" + look).c_str(), {credits});
  driver::Key(credits, VK_ESCAPE);
  driver::WaitUntil([&] { return IsWindowVisible(window) != 0; });
  Close(product, window);

  // The messages: short lines that Wine's own boxes once cut at 96 DPI,
  // and one of two lines.
  fixture::GameFolder(std::string(kGameFolder.begin(), kGameFolder.end()))
      .Write(".\\data\\GAME00000.pac.jbak", {1, 2, 3});
  Messages(exe, kRemove, {"message-mismatch-" + look, "message-nothing-to-remove-" + look});
  Messages(exe, kInstall, {"message-install-done-" + look});
  Messages(exe, kInstall, {"message-already-installed-" + look});
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: screenshot_scenes PRODUCT all|LOOK\n");
    return 64;
  }
  fixture::GameFolder("C:\\Games\\Velmoria Skyforge").AddGame(true);
  const std::wstring set = argv[2];
  if (set == L"all") AllScenes(argv[1]);
  else LookScenes(argv[1], std::string(set.begin(), set.end()));
  std::printf("end\n");
  std::fflush(stdout);
  return 0;
}
