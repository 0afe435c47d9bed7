#include "main_dialog.h"

#include <memory>
#include <string>

#include "catalogue.h"
#include "closing_message.h"
#include "cp1251.h"
#include "credits_dialog.h"
#include "dpi.h"
#include "enter_folder.h"
#include "fonts.h"
#include "game_folder_lock.h"
#include "game_search.h"
#include "install.h"
#include "open_file_dialog.h"
#include "own_program.h"
#include "report_failures.h"
#include "resource.h"
#include "restore.h"
#include "smooth_scaling.h"
#include "startup.h"
#include "texts.h"
#include "under_wine.h"
#include "win32_store_places.h"

namespace {

constexpr cp1251::Text kGameFileFilter{u8"Файл игры"};

// Sizes and places in pixels at 96 DPI; the window shows them at the DPI
// of its monitor. Bitmap 130 is the picture at this size.
constexpr int kPictureWidth = 371;
constexpr int kPictureHeight = 198;
constexpr RECT kCaptionArea{12, 122, 200, 142};

// The never shown separator line has no number of its own.
constexpr int kSeparator = -1;

// The template's dialog units in the base units that Windows' 8-point shell
// font has at 96 DPI, 6 x 13 pixels. With other fonts (Wine's own, those of
// East Asian systems) the dialog units would give other places, off the
// picture's panel and over the caption.
struct Placed {
  int id;
  RECT pixels;
};
constexpr Placed kControls[] = {
    {IDC_INSTALL, {11, 164, 86, 187}},   {IDC_EXIT, {285, 164, 360, 187}},
    {IDC_REMOVE, {93, 164, 168, 187}},   {IDC_PATH, {11, 137, 334, 158}},
    {IDC_BROWSE, {335, 137, 361, 158}},  {kSeparator, {11, 161, 361, 163}},
    {IDC_AUTHORS, {176, 164, 251, 187}},
};

// The game folder, once the window has one: the current directory.
std::u16string CurrentFolder() {
  std::wstring folder(32768, L'\0');
  folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  return std::u16string(folder.begin(), folder.end());
}

// What the unattended install that a run as administrator made has done,
// by its exit status.
InstallResult InstallResultOf(DWORD exit_status) {
  switch (static_cast<ExitCode>(exit_status)) {
    case ExitCode::Done: return InstallResult::Installed;
    case ExitCode::AlreadyInstalled: return InstallResult::AlreadyInstalled;
    default: return InstallResult::Failed;
  }
}

}  // namespace

CVlmSkf_rusDlg::CVlmSkf_rusDlg(Win32Platform& platform)
    : ui::Dialog(IDD_VLMSKF_RUS_DIALOG),
      m_platform(platform),
      m_hIcon(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME))) {}

// The members release the picture: the device context first, then the
// bitmap. The icon is shared and stays.
CVlmSkf_rusDlg::~CVlmSkf_rusDlg() { m_platform.SetMessageOwner(nullptr); }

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
      ui::OnMessage<&CVlmSkf_rusDlg::OnDpiChanged>(WM_DPICHANGED),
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

// The platform's messages are the window's from here on, those that
// finding the game folder shows included.
BOOL CVlmSkf_rusDlg::OnInitDialog() {
  m_platform.SetMessageOwner(hwnd());
  Dialog::OnInitDialog();
  SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  DetectGameFolder();

  const auto template_font = reinterpret_cast<HFONT>(SendMessageW(hwnd(), WM_GETFONT, 0, 0));
  GetObjectW(template_font, sizeof m_templateFont, &m_templateFont);
  m_templateDpi = ui::WindowDpi(hwnd());
  SetControlFont(m_templateDpi);
  LayOut(m_templateDpi);
  SetUpKeyboard();
  // The focus is set: the dialog manager is not to move it.
  return FALSE;
}

// The template's face and size, but with the Cyrillic character set: the
// shell dialog font of East Asian systems maps to faces without Cyrillic
// letters, which draw the labels as boxes. Asked for the character set,
// the font mapper picks a face that has them.
void CVlmSkf_rusDlg::SetControlFont(UINT dpi) {
  LOGFONTW description = m_templateFont;
  description.lfCharSet = RUSSIAN_CHARSET;
  description.lfHeight = MulDiv(description.lfHeight, dpi, m_templateDpi);
  ui::Font font;
  font.CreateIndirect(description);
  for (const Placed& control : kControls)
    SendMessageW(GetDlgItem(hwnd(), control.id), WM_SETFONT,
                 reinterpret_cast<WPARAM>(font.handle()), FALSE);
  m_controlFont = std::move(font);
}

// Tab goes as the controls stand on the screen, row by row and left to
// right, not in the template's order. One button is the default, the one
// the player goes on with: Install once the game is found, "..." before;
// the focus starts there. The dialog manager then makes each button that
// the focus reaches the default, so that Enter presses the focused one.
void CVlmSkf_rusDlg::SetUpKeyboard() {
  HWND after = HWND_TOP;
  for (int id : {IDC_PATH, IDC_BROWSE, IDC_INSTALL, IDC_REMOVE, IDC_EXIT}) {
    HWND control = GetDlgItem(hwnd(), id);
    SetWindowPos(control, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = control;
  }
  // The template marks three buttons as default.
  for (int id : {IDC_INSTALL, IDC_REMOVE, IDC_BROWSE})
    SendDlgItemMessageW(hwnd(), id, BM_SETSTYLE, BS_PUSHBUTTON, FALSE);
  GoOnWith(IsWindowEnabled(m_install.hwnd()) ? IDC_INSTALL : IDC_BROWSE);
}

void CVlmSkf_rusDlg::GoOnWith(int button) {
  SendMessageW(hwnd(), DM_SETDEFID, button, 0);
  SendMessageW(hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(hwnd(), button)), TRUE);
}

// The top left corner stays where it is.
void CVlmSkf_rusDlg::LayOut(UINT dpi) {
  m_pictureSize = {ui::Scaled(kPictureWidth, dpi), ui::Scaled(kPictureHeight, dpi)};
  RECT frame, client;
  GetWindowRect(hwnd(), &frame);
  GetClientRect(hwnd(), &client);
  SetWindowPos(hwnd(), nullptr, 0, 0, frame.right - frame.left - client.right + m_pictureSize.cx,
               frame.bottom - frame.top - client.bottom + m_pictureSize.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (const Placed& control : kControls) {
    const RECT at = ui::Scaled(control.pixels, dpi);
    MoveWindow(GetDlgItem(hwnd(), control.id), at.left, at.top, at.right - at.left,
               at.bottom - at.top, TRUE);
  }
  PreparePicture(dpi);
  InvalidateRect(hwnd(), nullptr, TRUE);
}

// The caption goes into the picture once per DPI; every erase copies it
// along. At 96 DPI the picture is bitmap 130 itself; above, the larger
// drawing scaled down, so that its edges and text stay sharp.
void CVlmSkf_rusDlg::PreparePicture(UINT dpi) {
  HDC window_dc = GetDC(hwnd());
  m_memDC.Delete();
  m_background.Load(dpi > ui::kBaseDpi ? IDB_BACKGROUND_2X : IDB_BACKGROUND);
  ui::ScaleSmoothly(m_background, m_pictureSize);
  m_memDC.CreateCompatible(window_dc);
  m_memDC.Select(m_background);
  m_ground = GetPixel(m_memDC.handle(), 0, m_pictureSize.cy - 1);

  LOGFONTW caption_font{};
  GetObjectW(theFonts.normal2.handle(), sizeof caption_font, &caption_font);
  caption_font.lfHeight = ui::Scaled(caption_font.lfHeight, dpi);
  m_captionFont.CreateIndirect(caption_font);
  m_memDC.Select(m_captionFont);
  SetBkMode(m_memDC.handle(), TRANSPARENT);
  SetTextColor(m_memDC.handle(), RGB(0, 0, 0));
  const std::u16string caption = cp1251::ToUtf16(texts::kPathBoxCaption);
  RECT area = ui::Scaled(kCaptionArea, dpi);
  DrawTextW(m_memDC.handle(), reinterpret_cast<LPCWSTR>(caption.c_str()),
            static_cast<int>(caption.size()), &area, DT_VCENTER);
  ReleaseDC(hwnd(), window_dc);
}

void CVlmSkf_rusDlg::RunCommand(const std::function<void()>& handler) {
  RunReported(m_platform, handler);
}

void CVlmSkf_rusDlg::OnDpiChanged(WPARAM dpis, LPARAM suggested) {
  const UINT dpi = HIWORD(dpis);
  const RECT& to = *reinterpret_cast<const RECT*>(suggested);
  SetWindowPos(hwnd(), nullptr, to.left, to.top, to.right - to.left, to.bottom - to.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  SetControlFont(dpi);
  LayOut(dpi);
}

void CVlmSkf_rusDlg::DetectGameFolder() {
  if (m_platform.FileExists(std::string(".") + catalogue::kGameExecutable)) {
    EnableForGameFolder();
    return;
  }
  // Started from elsewhere (a launcher, a shortcut with another working
  // folder, a terminal): the game the program stands in, as if picked.
  const std::u16string own = ui::OwnFolder();
  if (m_platform.FileExists(own + catalogue::kGameExecutableW)) {
    UseGameFolder(own);
    return;
  }
  // Started from Downloads or an archive: where a store installed the
  // game, the first copy that enters; the player may still pick another.
  // What does not enter is passed over in silence, as the search passes
  // over what it cannot read.
  for (const std::u16string& folder : FindGame(m_platform, Win32StorePlaces()).found) {
    if (EnterFolder(m_platform, folder) == FolderEntry::Entered) {
      ShowGameFolder(folder);
      return;
    }
  }
}

void CVlmSkf_rusDlg::OnBrowse() {
  const ui::OpenFileRequest request{catalogue::kGameExecutableW + 1,
                                    cp1251::ToUtf16(kGameFileFilter),
                                    catalogue::kGameExecutableW + 1};
  const std::optional<std::u16string> file = ui::ChooseExistingFile(hwnd(), request);
  if (!file) return;
  // Whatever file it is, its folder is taken for the game folder; where
  // the game is, Enter goes on to install it.
  if (UseGameFolder(file->substr(0, file->rfind(u'\\'))) &&
      m_platform.FileExists(std::string(".") + catalogue::kGameExecutable))
    GoOnWith(IDC_INSTALL);
}

bool CVlmSkf_rusDlg::UseGameFolder(const std::u16string& folder) {
  // The folder of whatever file the player picked, the game's or not.
  const FolderEntry entry = EnterFolder(m_platform, folder);
  if (entry != FolderEntry::Entered) {
    Tell(m_platform, WhyNotEntered(entry, folder));
    return false;
  }
  ShowGameFolder(folder);
  return true;
}

void CVlmSkf_rusDlg::ShowGameFolder(const std::u16string& folder) {
  m_path.SetText(folder);
  EnableForGameFolder();
}

void CVlmSkf_rusDlg::EnableForGameFolder() {
  m_install.EnableWindow(true);
  // A backup in the data folder, as ever; or, with none there, any backup
  // that leads its archive back, so that a remove the game cut short at the
  // DLC archive can be finished from the window.
  m_remove.EnableWindow(m_platform.FileExists(catalogue::kAnyDataBackup) || AnyBackupLeadsBack(m_platform));
}

// Either outcome ends the run: the player starts the program again for
// another attempt.
// A lock not had (another program at work in the game folder) is told, and
// the window stays open, so the player can press again once it is done.
// The lock goes before a run as administrator, which takes it itself.
// The game running or a file in use changed nothing: Повторить runs the
// same install again, Отмена ends the run.
void CVlmSkf_rusDlg::OnInstall() {
  InstallResult result;
  do {
    const GameFolderLock lock(m_platform);
    const HeldFolderLock* held = lock.held();
    if (!held) {
      Tell(m_platform, lock.WhyNotHeld());
      return;
    }
    try {
      result = InstallTranslation(m_platform, *held);
    } catch (...) {
      // The window stays open for the error's message: Remove follows what
      // the run left, the backups of an install it could not undo among it.
      EnableForGameFolder();
      throw;
    }
  } while (result == InstallResult::InUse && m_platform.OfferRetry(ClosingMessage(result)));
  if (result == InstallResult::NotPermitted) {
    InstallAsAdministrator();
  } else if (result != InstallResult::InUse) {
    const std::string_view closing = ClosingMessage(result);
    if (!closing.empty()) m_platform.Message(closing);
  }
  OnCancel();
}

// The argument form of the program only installs, so the run as
// administrator is the window again, started in the game folder, where
// it finds the game; the player presses Remove there, and that window says
// how it went. This one ends as soon as it has started: none waits hidden
// behind it, and each press offers the run once at most. Retried in place
// as the install is.
void CVlmSkf_rusDlg::OnRemove() {
  RemoveResult result;
  do {
    const GameFolderLock lock(m_platform);
    const HeldFolderLock* held = lock.held();
    if (!held) {
      Tell(m_platform, lock.WhyNotHeld());
      return;
    }
    result = RemoveTranslation(m_platform, *held);
  } while (result == RemoveResult::InUse && m_platform.OfferRetry(ClosingMessage(result)));
  // A file in use was said in the retry box.
  if (result != RemoveResult::InUse) {
    if (result != RemoveResult::NotPermitted) {
      m_platform.Message(ClosingMessage(result));
    } else if (RunsUnderWine()) {
      Tell(m_platform, {Finding::What::NotPermittedUnderWine});
    } else if (!RunAgainAsAdministrator(u"")) {
      m_platform.Message(ClosingMessage(result));
    }
  }
  OnCancel();
}

std::optional<ui::StartedProgram> CVlmSkf_rusDlg::RunAgainAsAdministrator(const std::u16string& command_tail) {
  if (!m_platform.Ask(texts::kOfferAdministrator)) return std::nullopt;
  m_platform.ReleaseSingleInstanceLock();
  ui::StartedProgram elevated = ui::StartAsAdministrator(hwnd(), command_tail, CurrentFolder());
  if (!elevated.started()) return std::nullopt;
  return elevated;
}

// The elevated install, given the game folder, shows no window: its own
// messages say what went wrong, and this one says how it ended. Under Wine
// none is offered: Linux decides, and the player reads what it needs.
void CVlmSkf_rusDlg::InstallAsAdministrator() {
  if (RunsUnderWine()) {
    Tell(m_platform, {Finding::What::NotPermittedUnderWine});
    return;
  }
  std::u16string quoted_folder = u"\"";
  quoted_folder += CurrentFolder();
  quoted_folder += u'"';
  const std::optional<ui::StartedProgram> elevated = RunAgainAsAdministrator(quoted_folder);
  if (!elevated) {
    Tell(m_platform, {Finding::What::NotElevated});
    return;
  }
  // Hidden while it runs, so that no window stands unanswering.
  ShowWindow(SW_HIDE);
  const std::string_view closing = ClosingMessage(InstallResultOf(elevated->WaitForExit()));
  if (!closing.empty()) m_platform.Message(closing);
}

void CVlmSkf_rusDlg::OnAuthors() {
  ShowWindow(SW_HIDE);
  auto credits = std::make_unique<ADialog>(hwnd());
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

// Enlarged with its sizing border, the window shows the ground's colour
// beyond the picture.
BOOL CVlmSkf_rusDlg::OnEraseBkgnd(HDC dc) {
  BitBlt(dc, 0, 0, m_pictureSize.cx, m_pictureSize.cy, m_memDC.handle(), 0, 0, SRCCOPY);
  RECT client;
  GetClientRect(hwnd(), &client);
  const ui::Brush ground(m_ground);
  const RECT right{m_pictureSize.cx, 0, client.right, client.bottom};
  const RECT below{0, m_pictureSize.cy, m_pictureSize.cx, client.bottom};
  FillRect(dc, &right, ground.handle());
  FillRect(dc, &below, ground.handle());
  return TRUE;
}
