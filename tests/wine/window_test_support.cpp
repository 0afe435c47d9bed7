#include "window_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>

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

// Runs chattr on the file and waits for the attribute to show.
bool Chattr(const std::wstring& path, bool immutable) {
  const std::string unix_path = UnixPathOf(path);
  if (unix_path.empty()) return false;
  if (!StartUnixProgram(std::wstring(L"/usr/bin/chattr ") + (immutable ? L"+i" : L"-i") + L" \"" +
                        std::wstring(unix_path.begin(), unix_path.end()) + L"\""))
    return false;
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

std::vector<uint32_t> SettledClientPixels(HWND window, const RECT& area) {
  std::vector<uint32_t> last;
  driver::WaitUntil(
      [&] {
        std::vector<uint32_t> now = driver::ClientPixels(window, area);
        const bool still = now == last;
        last = std::move(now);
        return still;
      },
      5000);
  return last;
}

LabelPictures::LabelPictures() {
  wchar_t folder[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"VLM_LABEL_PICTURES", folder, MAX_PATH)) folder_ = folder;
}

void LabelPictures::Keep(const std::string& name, HWND window, const RECT& area,
                         const std::wstring& text) const {
  if (!wanted()) return;
  const std::vector<uint32_t> pixels = SettledClientPixels(window, area);
  const int width = area.right - area.left, height = area.bottom - area.top;
  // 24 bits a pixel, rows bottom up, each padded to four bytes.
  const int row = (3 * width + 3) / 4 * 4;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{sizeof info, width, height, 1, 24, BI_RGB, DWORD(row * height), 0, 0, 0, 0};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + info.biSizeImage;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
  for (int y = height - 1; y >= 0; --y) {
    std::string line(row, '\0');
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = pixels[size_t(y) * width + x];
      line[3 * x] = char(pixel & 0xFF);
      line[3 * x + 1] = char((pixel >> 8) & 0xFF);
      line[3 * x + 2] = char((pixel >> 16) & 0xFF);
    }
    bytes += line;
  }
  const std::wstring wide_name(name.begin(), name.end());
  std::ofstream(std::filesystem::path(folder_ + L"\\" + wide_name + L".bmp"), std::ios::binary)
      << bytes;

  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string utf8(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), size, nullptr,
                      nullptr);
  std::ofstream(std::filesystem::path(folder_ + L"\\labels.txt"), std::ios::binary | std::ios::app)
      << name << '\t' << utf8 << '\n';
}

namespace {

// Runs `start` with `parameter` as a thread of `process` and waits for it;
// the thread's exit code, or nothing.
std::optional<DWORD> RunThreadIn(HANDLE process, LPTHREAD_START_ROUTINE start, void* parameter) {
  HANDLE thread = CreateRemoteThread(process, nullptr, 0, start, parameter, 0, nullptr);
  if (!thread) return std::nullopt;
  DWORD code = 0;
  const bool ended = WaitForSingleObject(thread, driver::kPatience) == WAIT_OBJECT_0 &&
                     GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  if (!ended) return std::nullopt;
  return code;
}

// Memory in another process, freed when the object goes.
class RemoteCopy {
 public:
  RemoteCopy(HANDLE process, const void* bytes, size_t size)
      : process_(process), at_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {
    if (at_ && !WriteProcessMemory(process, at_, bytes, size, nullptr)) at_ = nullptr;
  }
  ~RemoteCopy() {
    if (at_) VirtualFreeEx(process_, at_, 0, MEM_RELEASE);
  }
  RemoteCopy(const RemoteCopy&) = delete;
  RemoteCopy& operator=(const RemoteCopy&) = delete;

  void* at() const { return at_; }

 private:
  HANDLE process_;
  void* at_;
};

}  // namespace

bool ProbeInside(const driver::Program& product, LabelProbe& probe) {
  const std::wstring library = WindowsPathOf(LABEL_PROBE_DLL);
  // Where the entry lies in the library; the product loads it at its own
  // address, system libraries such as kernel32 at the same one as here.
  HMODULE here = LoadLibraryW(library.c_str());
  if (!here) return false;
  const auto entry = reinterpret_cast<const char*>(GetProcAddress(here, kProbeEntry));
  const ptrdiff_t offset = entry - reinterpret_cast<const char*>(here);
  FreeLibrary(here);
  if (!entry) return false;

  HANDLE process = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION |
                                   PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE,
                               FALSE, product.process_id());
  if (!process) return false;
  bool done = false;
  {
    const RemoteCopy name(process, library.c_str(), (library.size() + 1) * sizeof(wchar_t));
    const auto load = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
    // On 32-bit Windows the thread's exit code is the whole module handle.
    const std::optional<DWORD> there = name.at() ? RunThreadIn(process, load, name.at()) : std::nullopt;
    const RemoteCopy shared(process, &probe, sizeof probe);
    if (there && *there && shared.at()) {
      const auto start = reinterpret_cast<LPTHREAD_START_ROUTINE>(
          reinterpret_cast<void*>(static_cast<uintptr_t>(*there) + offset));
      done = RunThreadIn(process, start, shared.at()) &&
             ReadProcessMemory(process, shared.at(), &probe, sizeof probe, nullptr);
    }
  }
  CloseHandle(process);
  return done;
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
