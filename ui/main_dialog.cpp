#include "main_dialog.h"

#include <memory>
#include <string>

#include "catalogue.h"
#include "cp1251.h"
#include "credits_dialog.h"
#include "fonts.h"
#include "install.h"
#include "open_file_dialog.h"
#include "resource.h"
#include "restore.h"
#include "texts.h"

namespace {

constexpr cp1251::Text kGameFileFilter{u8"Файл игры"};

// The picture's size in pixels, at every DPI.
constexpr int kPictureWidth = 371;
constexpr int kPictureHeight = 198;

}  // namespace

CVlmSkf_rusDlg::CVlmSkf_rusDlg(Platform& platform)
    : ui::Dialog(IDD_VLMSKF_RUS_DIALOG),
      platform_(platform),
      m_hIcon(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME))) {}

// The members release the picture: the device context first, then the
// bitmap. The icon is shared and stays.
CVlmSkf_rusDlg::~CVlmSkf_rusDlg() = default;

const ui::MessageMap* CVlmSkf_rusDlg::GetMessageMap() const {
  static constexpr ui::MessageEntry entries[] = {
      ui::OnMessage<&CVlmSkf_rusDlg::OnPaint>(WM_PAINT),
      ui::OnMessage<&CVlmSkf_rusDlg::OnQueryDragIcon>(WM_QUERYDRAGICON),
      ui::OnClicked<&CVlmSkf_rusDlg::OnExit>(IDC_EXIT),
      ui::OnClicked<&CVlmSkf_rusDlg::OnBrowse>(IDC_BROWSE),
      ui::OnClicked<&CVlmSkf_rusDlg::OnAuthors>(IDC_AUTHORS),
      ui::OnClicked<&CVlmSkf_rusDlg::OnInstall>(IDC_INSTALL),
      ui::OnClicked<&CVlmSkf_rusDlg::OnRemove>(IDC_REMOVE),
      ui::OnMessage<&CVlmSkf_rusDlg::OnEraseBkgnd>(WM_ERASEBKGND),
  };
  static const ui::MessageMap map{Dialog::GetMessageMap(), entries, std::size(entries)};
  return &map;
}

void CVlmSkf_rusDlg::DoDataExchange(ui::DataExchange& exchange) {
  exchange.Bind(IDC_PATH, m_path);
  exchange.Bind(IDC_INSTALL, m_install);
  exchange.Bind(IDC_REMOVE, m_remove);
  exchange.Bind(IDC_AUTHORS, m_authors);
}

BOOL CVlmSkf_rusDlg::OnInitDialog() {
  Dialog::OnInitDialog();
  SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  DetectGameFolder();

  // The caption goes into the picture once; every erase copies it along.
  HDC window_dc = GetDC(hwnd());
  m_background.Load(IDB_BACKGROUND);
  m_memDC.CreateCompatible(window_dc);
  m_memDC.Select(m_background);
  m_memDC.Select(theFonts.normal2);
  SetBkMode(m_memDC.handle(), TRANSPARENT);
  SetTextColor(m_memDC.handle(), RGB(0, 0, 0));
  const std::u16string caption = cp1251::ToUtf16(texts::kPathBoxCaption);
  RECT area{12, 122, 200, 142};
  DrawTextW(m_memDC.handle(), reinterpret_cast<LPCWSTR>(caption.c_str()),
            static_cast<int>(caption.size()), &area, DT_VCENTER);
  ReleaseDC(hwnd(), window_dc);
  return TRUE;
}

void CVlmSkf_rusDlg::DetectGameFolder() {
  if (!platform_.FileExists(std::string(".") + catalogue::kGameExecutable)) return;
  EnableForGameFolder();
}

void CVlmSkf_rusDlg::OnBrowse() {
  const ui::OpenFileRequest request{catalogue::kGameExecutableW + 1,
                                    cp1251::ToUtf16(kGameFileFilter),
                                    catalogue::kGameExecutableW + 1};
  const std::optional<std::u16string> file = ui::ChooseExistingFile(hwnd(), request);
  if (!file) return;
  // Whatever file it is, its folder is taken for the game folder.
  const std::u16string folder = file->substr(0, file->rfind(u'\\'));
  m_path.SetText(folder);
  platform_.SetCurrentDirectory(folder);
  EnableForGameFolder();
}

void CVlmSkf_rusDlg::EnableForGameFolder() {
  m_install.EnableWindow(true);
  m_remove.EnableWindow(platform_.FileExists(catalogue::kAnyDataBackup));
}

// Either outcome ends the run: the player starts the program again for
// another attempt.
void CVlmSkf_rusDlg::OnInstall() {
  switch (InstallTranslation(platform_)) {
    case InstallResult::Installed: platform_.Message(texts::kInstallDone); break;
    case InstallResult::Failed: platform_.Message(texts::kInstallFailed); break;
    case InstallResult::AlreadyInstalled: break;  // the install has said so itself
  }
  OnCancel();
}

void CVlmSkf_rusDlg::OnRemove() {
  if (RemoveTranslation(platform_))
    platform_.Message(texts::kRemoveDone);
  else
    platform_.Message(texts::kRemoveFailed);
  OnCancel();
}

void CVlmSkf_rusDlg::OnAuthors() {
  ShowWindow(SW_HIDE);
  auto credits = std::make_unique<ADialog>();
  credits->DoModal();
  ShowWindow(SW_SHOW);
}

void CVlmSkf_rusDlg::OnExit() { OnCancel(); }

void CVlmSkf_rusDlg::OnPaint() {
  if (!IsIconic(hwnd())) {
    Default();
    return;
  }
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd(), &paint);
  SendMessageW(hwnd(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  GetClientRect(hwnd(), &client);
  const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, m_hIcon);
  EndPaint(hwnd(), &paint);
}

HCURSOR CVlmSkf_rusDlg::OnQueryDragIcon() { return m_hIcon; }

// Only the picture's own pixels are painted, whatever the window's size.
BOOL CVlmSkf_rusDlg::OnEraseBkgnd(HDC dc) {
  BitBlt(dc, 0, 0, kPictureWidth, kPictureHeight, m_memDC.handle(), 0, 0, SRCCOPY);
  return TRUE;
}
