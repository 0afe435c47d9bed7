#pragma once

#include "win32_api.h"

#include "dialog.h"
#include "gdi.h"

// The credits: one picture in a frameless window that stays on top, is
// dragged by any point and closes from its top right corner.
class ADialog : public ui::Dialog {
 public:
  // Owned by `owner`, which stays disabled while the credits run.
  explicit ADialog(HWND owner);
  ~ADialog() override;

 protected:
  const ui::MessageMap* GetMessageMap() const override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  BOOL OnEraseBkgnd(HDC dc);
  void OnLButtonDown(UINT flags, POINT point);

 private:
  void ReleasePicture();

  ui::Bitmap m_picture;
  ui::MemoryDC m_memDC;
};
