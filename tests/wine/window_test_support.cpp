/*
 * Carries what window tests share: it starts an installer-like program in a scratch folder, checks
 * and answers its message boxes, and compares folders and pictures before and after. Checks report
 * through gtest, and a fatal one leaves only the helper it stands in, so callers still test what
 * they get back. Several classes change state outside the test, such as a file attribute, registry
 * values or a hook in another process, and undo it in their destructors. The registry ones must
 * therefore be alive before the program under test starts, as it is the start that picks the
 * values up.
 */
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

std::wstring ProductExe() { return WindowsPathOf(PRODUCT_EXE); }

std::wstring ProductAsOnWindowsExe() { return WindowsPathOf(PRODUCT_AS_ON_WINDOWS_EXE); }

FileTree ReadTree(const std::wstring& root) {
  FileTree tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // A folder stays in the tree with empty bytes, so comparing two trees also shows an empty
    // folder that came or went.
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
  // These return from this function alone; the calling test goes on unless it looks for a fatal
  // failure itself.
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
  // The box is read before it is answered, since the answer destroys it. The checks in between do
  // not return early, so a box with the wrong text is still closed and does not keep the program
  // waiting.
  const driver::SeenBox seen = driver::ReadBox(box);
  EXPECT_EQ(seen.text, text);
  EXPECT_EQ(seen.caption, kMessageCaption);
  EXPECT_EQ(seen.icon, icon);
  EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
  EXPECT_TRUE(driver::AnswerBox(box));
}

void ExpectRetryBox(const driver::Program& product, const std::wstring& text, HWND owner, int button) {
  HWND box = product.WaitForBox();
  ASSERT_TRUE(box) << "no box for " << testing::PrintToString(text);
  const driver::SeenBox seen = driver::ReadBox(box);
  EXPECT_EQ(seen.text, text);
  EXPECT_EQ(seen.caption, kMessageCaption);
  EXPECT_EQ(seen.icon, driver::Icon::Warning);
  EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
  EXPECT_EQ(driver::WindowText(GetDlgItem(box, IDRETRY)), L"Повторить");
  EXPECT_EQ(driver::WindowText(GetDlgItem(box, IDCANCEL)), L"Отмена");
  EXPECT_TRUE(driver::AnswerBox(box, button));
}

namespace {

// Tries the file by opening it, without creating or cutting it. Sharing both reading and writing
// keeps this handle from getting in the way of others; any failed open, also of a file that is not
// there, counts as not writable.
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
  // Success is judged by the effect. Where the host refuses +i, the file stays writable, true !=
  // true never holds, and the wait ends in false after five seconds.
  return driver::WaitUntil([&] { return Writable(path) != immutable; }, 5000);
}

}  // namespace

// The members are initialized in the order of their declaration, path_ first, so Chattr gets the
// stored path and not the parameter that was moved from.
WriteProtected::WriteProtected(std::wstring path) : path_(std::move(path)), set_(Chattr(path_, true)) {}

void WriteProtected::Lift() {
  // Stays set when the attribute could not be taken off, so that the destructor tries once more;
  // after a success further calls do nothing.
  if (set_) set_ = !Chattr(path_, false);
}

std::vector<uint32_t> PicturePixels(int number, const RECT& area) {
  // Mapped as data, the executable gives up its resources without any of its code being run.
  HMODULE image = LoadLibraryExW(ProductExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HBITMAP picture = static_cast<HBITMAP>(
      LoadImageW(image, MAKEINTRESOURCEW(number), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  const int width = area.right - area.left, height = area.bottom - area.top;
  // Zeros, that is black, remain the result when the bitmap cannot be loaded; the size is right
  // either way.
  std::vector<uint32_t> pixels(width * height);
  if (picture) {
    HDC screen = GetDC(nullptr);
    HDC source = CreateCompatibleDC(screen);
    HDC target = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // The negative height puts the top row first in memory. At 32 bits a pixel the rows need no
    // padding, so the whole picture is one run of width * height values.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP copy = CreateDIBSection(target, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old_source = SelectObject(source, picture);
    HGDIOBJ old_target = SelectObject(target, copy);
    BitBlt(target, 0, 0, width, height, source, area.left, area.top, SRCCOPY);
    // GDI may hold drawing calls back in a batch; the copy has to be finished before its memory is
    // read directly.
    GdiFlush();
    const auto* begin = static_cast<const uint32_t*>(bits);
    pixels.assign(begin, begin + width * height);
    // The top byte means nothing in this format, so it is cleared to let pixels compare equal.
    for (uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
    // A bitmap cannot be deleted while a device context has it selected, so the old ones go back
    // in first.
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
  // Starts empty, so an area with pixels needs at least two captures, the second equal to the
  // first. If the picture never rests, the latest capture is returned without a failure.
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
  // An unset variable gives 0 and leaves folder_ empty, which wanted() takes as off.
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
  // The captured pixels run from the top down and the file from the bottom up, hence the last row
  // first.
  for (int y = height - 1; y >= 0; --y) {
    // The zeros beyond the pixels are the padding: at width 5 the pixels take 15 bytes, row is (15
    // + 3) / 4 * 4 = 16, and one zero stays.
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

  // The first call only measures. With the length given, no terminator is counted or written.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string utf8(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), size, nullptr,
                      nullptr);
  std::ofstream(std::filesystem::path(folder_ + L"\\labels.txt"), std::ios::binary | std::ios::app)
      << name << '\t' << utf8 << '\n';
}

namespace {

// A hook set on another thread, taken off when the object goes.
class Hook {
 public:
  Hook(int id, HOOKPROC procedure, HMODULE module, DWORD thread)
      : hook_(SetWindowsHookExW(id, procedure, module, thread)) {}
  ~Hook() {
    if (hook_) UnhookWindowsHookEx(hook_);
  }
  Hook(const Hook&) = delete;
  Hook& operator=(const Hook&) = delete;

  explicit operator bool() const { return hook_ != nullptr; }

 private:
  HHOOK hook_;
};

// A LabelProbe in memory that another process can open by the name.
class SharedProbe {
 public:
  // Backed by the paging file and not by a file on disk. view_ is made from mapping_, so mapping_
  // must stay declared before it; get() is null when either step failed.
  explicit SharedProbe(const wchar_t* name)
      : mapping_(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                    sizeof(LabelProbe), name)),
        view_(mapping_ ? static_cast<LabelProbe*>(
                             MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, sizeof(LabelProbe)))
                       : nullptr) {}
  ~SharedProbe() {
    if (view_) UnmapViewOfFile(view_);
    if (mapping_) CloseHandle(mapping_);
  }
  SharedProbe(const SharedProbe&) = delete;
  SharedProbe& operator=(const SharedProbe&) = delete;

  LabelProbe* get() const { return view_; }

 private:
  HANDLE mapping_;
  LabelProbe* view_;
};

}  // namespace

bool ProbeInside(const driver::Program& product, LabelProbe& probe) {
  DWORD owner = 0;
  // Zero for a handle that is no window. The process is compared too, so that the hook is not set
  // on a thread of another program.
  const DWORD thread = GetWindowThreadProcessId(probe.dialog, &owner);
  if (!thread || owner != product.process_id()) {
    ADD_FAILURE() << "the dialog is not the product's";
    return false;
  }
  wchar_t name[64];
  ProbeMappingName(GetCurrentProcessId(), name);
  const SharedProbe shared(name);
  if (!shared.get()) {
    ADD_FAILURE() << "no mapping for the probe: " << GetLastError();
    return false;
  }
  *shared.get() = probe;
  // Cleared after the copy, because the caller's probe may still carry the answer of an earlier
  // call.
  shared.get()->answered = FALSE;

  HMODULE library = LoadLibraryW(WindowsPathOf(LABEL_PROBE_DLL).c_str());
  if (!library) {
    ADD_FAILURE() << "label_probe.dll does not load: " << GetLastError();
    return false;
  }
  {
    const auto procedure = reinterpret_cast<HOOKPROC>(
        reinterpret_cast<void*>(GetProcAddress(library, kProbeHook)));
    // The product loads the library when its thread first calls the hook.
    const Hook hook(WH_CALLWNDPROC, procedure, library, thread);
    // The checks form one chain, so only the first step that fails is reported. The message is
    // sent and not posted, since a WH_CALLWNDPROC hook sees sent messages only, and it carries the
    // process id that the mapping's name was made from.
    DWORD_PTR result = 0;
    if (!procedure || !hook)
      ADD_FAILURE() << "no hook on the product's thread: " << GetLastError();
    // Waits out a product busy past Wine's five seconds of a hung thread,
    // as a first start in an East Asian locale on a loaded machine may be.
    else if (!SendMessageTimeoutW(probe.dialog, RegisterWindowMessageW(kProbeMessage),
                                  GetCurrentProcessId(), 0, SMTO_NORMAL, driver::kPatience, &result))
      ADD_FAILURE() << "the product did not take the probe's message: " << GetLastError();
    else if (!shared.get()->answered)
      ADD_FAILURE() << "the probe did not answer from inside the product";
  }
  // The block above has ended and taken the hook off, so the library is let go only after that.
  FreeLibrary(library);
  // On failure the caller's probe is left as it was.
  if (!shared.get()->answered) return false;
  probe = *shared.get();
  return true;
}

namespace {

constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
constexpr wchar_t kFontReplacementsKey[] = L"Software\\Wine\\Fonts\\Replacements";
constexpr const wchar_t* kShellFontNames[] = {L"MS Shell Dlg", L"MS Shell Dlg 2", L"Tahoma"};

}  // namespace

SystemDpi::SystemDpi(DWORD dpi) {
  RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", REG_DWORD, &dpi, sizeof dpi);
}

// Deletes the value and does not bring back an earlier one, so two of these objects must not
// overlap.
SystemDpi::~SystemDpi() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels"); }

WindowsDialogFont::WindowsDialogFont() {
  // An array and not a pointer, so that sizeof gives the bytes of the whole string with its
  // terminator, as REG_SZ data needs.
  const wchar_t kLikeWindows[] = L"DejaVu Sans Condensed";
  for (const wchar_t* name : kShellFontNames)
    RegSetKeyValueW(HKEY_CURRENT_USER, kFontReplacementsKey, name, REG_SZ, kLikeWindows,
                    sizeof kLikeWindows);
}

WindowsDialogFont::~WindowsDialogFont() {
  // Goes through the same list as the constructor, so each name set there is removed here.
  for (const wchar_t* name : kShellFontNames)
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kFontReplacementsKey, name);
}
