#include "credits_dialog.h"

#include <iterator>

#include "resource.h"

namespace {

// The window's outer size, which is the picture's: the border takes the
// picture's last columns and rows.
constexpr int kWidth = 500;
constexpr int kHeight = 464;

// The close mark's block of client pixels.
bool InCloseRegion(POINT point) { return point.x > 450 && point.y < 20; }

}  // namespace

ADialog::ADialog(HWND owner) : ui::Dialog(IDD_ADIALOG, owner) {}

// The members release what is still held: the device context first.
ADialog::~ADialog() = default;

const ui::MessageMap* ADialog::GetMessageMap() const {
  static constexpr ui::MessageEntry entries[] = {
      ui::OnMessage<&ADialog::OnEraseBkgnd>(WM_ERASEBKGND),
      ui::OnMessage<&ADialog::OnLButtonDown>(WM_LBUTTONDOWN),
  };
  static const ui::MessageMap map{Dialog::GetMessageMap(), entries, std::size(entries)};
  return &map;
}

// The top left corner stays, so the dialog layer centres the window with
// its new size.
BOOL ADialog::OnInitDialog() {
  Dialog::OnInitDialog();
  SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  RECT frame;
  GetWindowRect(hwnd(), &frame);
  MoveWindow(hwnd(), frame.left, frame.top, kWidth, kHeight, TRUE);

  HDC window_dc = GetDC(hwnd());
  m_picture.Load(IDB_CREDITS);
  m_memDC.CreateCompatible(window_dc);
  m_memDC.Select(m_picture);
  ReleaseDC(hwnd(), window_dc);
  return TRUE;
}

void ADialog::OnOK() {
  ReleasePicture();
  Dialog::OnOK();
}

void ADialog::OnCancel() {
  ReleasePicture();
  Dialog::OnCancel();
}

void ADialog::ReleasePicture() {
  m_memDC.Delete();
  m_picture.Delete();
}

BOOL ADialog::OnEraseBkgnd(HDC dc) {
  BitBlt(dc, 0, 0, kWidth, kHeight, m_memDC.handle(), 0, 0, SRCCOPY);
  return TRUE;
}

// Any other point moves the window as its caption would, until the button
// is released.
void ADialog::OnLButtonDown(UINT, POINT point) {
  if (InCloseRegion(point)) {
    OnCancel();
    return;
  }
  SendMessageW(hwnd(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
}
