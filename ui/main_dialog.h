#pragma once

#include "win32_api.h"

#include <functional>
#include <optional>
#include <string>

#include "controls.h"
#include "dialog.h"
#include "gdi.h"
#include "own_program.h"
#include "win32_platform.h"

// The installer's main window: the game folder, Install, Remove and Exit
// over one picture.
class CVlmSkf_rusDlg : public ui::Dialog {
 public:
  explicit CVlmSkf_rusDlg(Win32Platform& platform);
  ~CVlmSkf_rusDlg() override;

 protected:
  const ui::MessageMap* GetMessageMap() const override;
  void DoDataExchange(ui::DataExchange& exchange) override;
  BOOL OnInitDialog() override;
  // A failure ends the command, not the run: the player reads why, and
  // the window stays as the failure left it.
  void RunCommand(const std::function<void()>& handler) override;

  void DetectGameFolder();
  void OnBrowse();
  void OnInstall();
  void OnRemove();
  void OnAuthors();
  void OnExit();
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  BOOL OnEraseBkgnd(HDC dc);
  // Moved to a monitor of another DPI: the suggested rectangle, then the
  // layout at the new DPI.
  void OnDpiChanged(WPARAM dpis, LPARAM suggested);

 private:
  // Install is enabled for good; Remove follows the backups of the folder.
  void EnableForGameFolder();
  // The window is the picture at `dpi`, with the controls on it where they
  // stand at 96 DPI, scaled alike.
  void LayOut(UINT dpi);
  void PreparePicture(UINT dpi);
  // Every control's font: the template's at `dpi`, with Cyrillic letters.
  void SetControlFont(UINT dpi);
  // The tab order, the default button and the first focus.
  void SetUpKeyboard();
  // Makes button the default one and gives it the focus.
  void GoOnWith(int button);

  // Shows the folder and makes it current, or, when it cannot be entered,
  // says so and leaves the window as it was: whether it was entered.
  bool UseGameFolder(const std::u16string& folder);
  // The folder entered, in the path box, with the buttons for it.
  void ShowGameFolder(const std::u16string& folder);
  // Where the game folder may not be written: the program started again
  // with the administrator's rights, once the player agrees, with this
  // one's single-instance lock let go; nothing when it did not start.
  std::optional<ui::StartedProgram> RunAgainAsAdministrator(const std::u16string& command_tail);
  void InstallAsAdministrator();

  Win32Platform& m_platform;
  HICON m_hIcon;
  ui::RichEdit m_path;
  ui::Button m_install;
  ui::Button m_remove;
  ui::Button m_authors;
  ui::Bitmap m_background;
  ui::Font m_captionFont;
  // The controls' font at the DPI of the monitor.
  ui::Font m_controlFont;
  // The dialog manager's font from the template, at `m_templateDpi`.
  LOGFONTW m_templateFont{};
  UINT m_templateDpi = 0;
  SIZE m_pictureSize{};
  COLORREF m_ground = 0;
  ui::MemoryDC m_memDC;
};
