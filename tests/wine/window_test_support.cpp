#include "window_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

std::wstring ProductExe() { return WindowsPathOf(PRODUCT_EXE); }

FileTree ReadTree(const std::wstring& root) {
  FileTree tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    fixture::Bytes bytes;
    if (entry.is_regular_file()) bytes = ReadBytes(entry.path().wstring());
    tree[entry.path().wstring()] = bytes;
  }
  return tree;
}

std::wstring Place::PathOf(const std::string& name) const {
  return name.empty() ? path() : path() + L"\\" + std::wstring(name.begin(), name.end());
}

fixture::GameFolder Place::Game(const std::string& name) const {
  return fixture::GameFolder(folder_.narrow() + "\\" + name);
}

void Place::AddGame(const std::string& name) const { Game(name).AddGame(true); }

void Place::InstallUnattended(const std::string& name) const {
  driver::Outcome outcome = driver::Run(ProductExe(), L"\"" + PathOf(name) + L"\"", path());
  ASSERT_TRUE(outcome.finished);
  ASSERT_EQ(outcome.exit_code, 0u);
  ASSERT_TRUE(outcome.boxes.empty());
}

HWND StartedMainWindow(const driver::Program& product) {
  EXPECT_TRUE(product.started());
  HWND window = product.WaitForMainWindow();
  EXPECT_TRUE(window) << "no main window";
  return window;
}

void ExpectBox(const driver::Program& product, const std::wstring& text, HWND owner,
               driver::Icon icon) {
  HWND box = product.WaitForBox();
  ASSERT_TRUE(box) << "no box for " << testing::PrintToString(text);
  const driver::SeenBox seen = driver::ReadBox(box);
  EXPECT_EQ(seen.text, text);
  EXPECT_EQ(seen.caption, kMessageCaption);
  EXPECT_EQ(seen.icon, icon);
  EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
  EXPECT_TRUE(driver::AnswerBox(box));
}

namespace {

bool Writable(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// Runs chattr on the file and waits for the attribute to show: Wine starts
// a Unix program, but its handle does not tell when that has ended.
bool Chattr(const std::wstring& path, bool immutable) {
  using UnixName = char* (*)(const wchar_t*);
  const auto unix_name = reinterpret_cast<UnixName>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  if (!unix_name) return false;
  char* name = unix_name(path.c_str());
  if (!name) return false;
  const std::string unix_path = name;
  HeapFree(GetProcessHeap(), 0, name);
  std::wstring command = std::wstring(L"/usr/bin/chattr ") + (immutable ? L"+i" : L"-i") + L" \"" +
                         std::wstring(unix_path.begin(), unix_path.end()) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return driver::WaitUntil([&] { return Writable(path) != immutable; }, 5000);
}

}  // namespace

WriteProtected::WriteProtected(std::wstring path) : path_(std::move(path)), set_(Chattr(path_, true)) {}

void WriteProtected::Lift() {
  if (set_) set_ = !Chattr(path_, false);
}

std::vector<uint32_t> PicturePixels(int number, const RECT& area) {
  HMODULE image = LoadLibraryExW(ProductExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HBITMAP picture = static_cast<HBITMAP>(
      LoadImageW(image, MAKEINTRESOURCEW(number), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  const int width = area.right - area.left, height = area.bottom - area.top;
  std::vector<uint32_t> pixels(width * height);
  if (picture) {
    HDC screen = GetDC(nullptr);
    HDC source = CreateCompatibleDC(screen);
    HDC target = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP copy = CreateDIBSection(target, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old_source = SelectObject(source, picture);
    HGDIOBJ old_target = SelectObject(target, copy);
    BitBlt(target, 0, 0, width, height, source, area.left, area.top, SRCCOPY);
    GdiFlush();
    const auto* begin = static_cast<const uint32_t*>(bits);
    pixels.assign(begin, begin + width * height);
    for (uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
    SelectObject(source, old_source);
    SelectObject(target, old_target);
    DeleteObject(copy);
    DeleteDC(source);
    DeleteDC(target);
    ReleaseDC(nullptr, screen);
    DeleteObject(picture);
  }
  FreeLibrary(image);
  return pixels;
}

namespace {

constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
constexpr wchar_t kFontReplacementsKey[] = L"Software\\Wine\\Fonts\\Replacements";
constexpr const wchar_t* kShellFontNames[] = {L"MS Shell Dlg", L"MS Shell Dlg 2", L"Tahoma"};

}  // namespace

SystemDpi::SystemDpi(DWORD dpi) {
  RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", REG_DWORD, &dpi, sizeof dpi);
}

SystemDpi::~SystemDpi() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels"); }

WindowsDialogFont::WindowsDialogFont() {
  const wchar_t kLikeWindows[] = L"DejaVu Sans Condensed";
  for (const wchar_t* name : kShellFontNames)
    RegSetKeyValueW(HKEY_CURRENT_USER, kFontReplacementsKey, name, REG_SZ, kLikeWindows,
                    sizeof kLikeWindows);
}

WindowsDialogFont::~WindowsDialogFont() {
  for (const wchar_t* name : kShellFontNames)
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kFontReplacementsKey, name);
}
