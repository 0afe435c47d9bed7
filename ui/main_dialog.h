#pragma once

#include "win32_api.h"

#include "controls.h"
#include "dialog.h"
#include "gdi.h"
#include "platform.h"

// The installer's main window: the game folder, Install, Remove and Exit
// over one picture.
class CVlmSkf_rusDlg : public ui::Dialog {
 public:
  explicit CVlmSkf_rusDlg(Platform& platform);
  ~CVlmSkf_rusDlg() override;

 protected:
  const ui::MessageMap* GetMessageMap() const override;
  void DoDataExchange(ui::DataExchange& exchange) override;
  BOOL OnInitDialog() override;

  void DetectGameFolder();
  void OnBrowse();
  void OnInstall();
  void OnRemove();
  void OnAuthors();
  void OnExit();
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  BOOL OnEraseBkgnd(HDC dc);

 private:
  // Install is enabled for good; Remove follows the backups of the folder.
  void EnableForGameFolder();

  Platform& platform_;
  HICON m_hIcon;
  ui::RichEdit m_path;
  ui::Button m_install;
  ui::Button m_remove;
  ui::Button m_authors;
  ui::Bitmap m_background;
  ui::MemoryDC m_memDC;
};
