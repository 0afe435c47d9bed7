#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "label_probe.h"
#include "scratch.h"
#include "window_driver.h"

inline const std::wstring kMessageCaption = L"VlmSkf_rus_dialogs_v2.2";

std::wstring ProductExe();
// The executable built with a stand-in that hides Wine from it, so that it
// takes the path it takes on Windows.
std::wstring ProductAsOnWindowsExe();

// Every file and folder below `root`, with the bytes of the files.
using FileTree = std::map<std::wstring, fixture::Bytes>;
FileTree ReadTree(const std::wstring& root);

// A scratch folder to start the product in, which holds the game folders
// of one case.
class Place {
 public:
  const std::wstring& path() const { return folder_.path(); }
  // The folder `name` (plain ASCII) inside; the place itself for "".
  std::wstring PathOf(const std::string& name) const;
  fixture::GameFolder Game(const std::string& name) const;
  // A game folder with the DLC 6 archive.
  void AddGame(const std::string& name) const;
  // Installs through the command line, as a script would.
  void InstallUnattended(const std::string& name) const;
  FileTree Files() const { return ReadTree(path()); }

 private:
  ScratchFolder folder_;
};

// The product's main window, waited for after the start; null (and the
// test failed) when none came.
HWND StartedMainWindow(const driver::Program& product);

// Expects the message box that is up now and answers it.
void ExpectBox(const driver::Program& product, const std::wstring& text, HWND owner,
               driver::Icon icon = driver::Icon::Warning);

// Expects the box that offers to try again (Повторить and Отмена, in
// Russian whatever the system's language) and presses `button` there.
void ExpectRetryBox(const driver::Program& product, const std::wstring& text, HWND owner, int button);

// A file that nobody may write for the life of the object, root included:
// Linux's immutable attribute, set through chattr, which Wine reports to
// a Windows program as access denied. set() is false where the host does
// not allow it.
class WriteProtected {
 public:
  explicit WriteProtected(std::wstring path);
  ~WriteProtected() { Lift(); }
  WriteProtected(const WriteProtected&) = delete;
  WriteProtected& operator=(const WriteProtected&) = delete;

  bool set() const { return set_; }
  // Writable again from now on.
  void Lift();

 private:
  std::wstring path_;
  bool set_;
};

// A rectangle of bitmap `number` of the product's image, as 0x00RRGGBB
// pixels, row by row.
std::vector<uint32_t> PicturePixels(int number, const RECT& area);

// Fills in `probe` from inside the running product: label_probe.dll's hook,
// set on the thread of `probe.dialog`, reads the controls' fonts there when
// the dialog gets the probe's message. Every wait has a time limit; false
// (and the test failed) when the probe did not answer.
bool ProbeInside(const driver::Program& product, LabelProbe& probe);

// What the screen shows of a rectangle of the window's client area, once it
// has stopped changing, as 0x00RRGGBB pixels, row by row.
std::vector<uint32_t> SettledClientPixels(HWND window, const RECT& area);

// Leaves pictures of what the screen shows for tools that read them (the
// text recognition of label_ocr.py): NAME.bmp in the folder that the
// environment variable VLM_LABEL_PICTURES names, with a line "NAME<TAB>TEXT"
// in labels.txt there for the text it should read. Without the variable it
// keeps nothing.
class LabelPictures {
 public:
  LabelPictures();
  bool wanted() const { return !folder_.empty(); }
  void Keep(const std::string& name, HWND window, const RECT& area, const std::wstring& text) const;

 private:
  std::wstring folder_;
};

// The DPI that the programs started from now on take, for the life of the
// object.
class SystemDpi {
 public:
  explicit SystemDpi(DWORD dpi);
  ~SystemDpi();
  SystemDpi(const SystemDpi&) = delete;
  SystemDpi& operator=(const SystemDpi&) = delete;
};

// Wine's stand-in for the shell dialog font is a pixel lower than the one
// of Windows, so its dialog units make smaller windows. For the life of the
// object, the programs started from now on take a font whose dialog base
// units are those of Windows (6 x 13 at 96 DPI).
class WindowsDialogFont {
 public:
  WindowsDialogFont();
  ~WindowsDialogFont();
  WindowsDialogFont(const WindowsDialogFont&) = delete;
  WindowsDialogFont& operator=(const WindowsDialogFont&) = delete;
};
