// The main window of the real executable, started without an argument and
// worked through its controls as a player would.
#include <gtest/gtest.h>

#include <cwctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "recovery_check.h"
#include "dialog_template.h"
#include "startup.h"
#include "window_test_support.h"

#include <tlhelp32.h>

namespace {

constexpr int kInstall = 1, kExit = 2, kRemove = 3, kBrowse = 4, kAuthors = 5, kPath = 1000;

const std::vector<std::string> kArchives = {fixture::kGameData, fixture::kSystemData,
                                            fixture::kDlc6};

const std::wstring kInstallDone = L"Установка успешно завершена!";
const std::wstring kInstallFailed = L"Русификатор не установлен!";
const std::wstring kRemoveDone = L"Удаление успешно произведено!";
const std::wstring kRemoveFailed = L"Вас спасет только проверка кэша!";
const std::wstring kAlreadyInstalled =
    L"Похоже, что русификатор уже установлен.\r\n"
    L"Воспользуйтесь кнопкой 'удалить', чтобы удалить его.";

// The written first line, then where the archive should be and how to get it back.
std::wstring ArchiveMissing(const std::wstring& name) {
  return L"Не удалось открыть файл " + name + L"\r\nФайла data\\" + name +
         L".pac нет в папке игры.\r\nПроверьте целостность файлов игры в её лаунчере (это вернёт "
         L"недостающий файл) и установите русификатор снова.";
}

// The written first line, then the data archive whose backup it is.
std::wstring Mismatch(const std::wstring& name) {
  return L"Файл бэкапа не соответствует файлу игры!\r\nАрхив data\\" + name + L".pac: его бэкап data\\" + name +
         L".pac.jbak не возвращает оригинал этого архива.";
}

TEST(MainWindowTemplate, HoldsExactlyTheWindowsControls) {
  const std::optional<DialogTemplate> dialog = LoadDialogTemplate(ProductExe(), 102);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->style, DWORD(DS_SETFONT | DS_FIXEDSYS | WS_POPUP | WS_VISIBLE | WS_CAPTION |
                                 WS_SYSMENU | WS_THICKFRAME));
  EXPECT_EQ(dialog->ex_style, DWORD(WS_EX_APPWINDOW));
  EXPECT_EQ(dialog->caption, L"VlmSkf_rus");
  EXPECT_EQ(dialog->menu, L"");
  EXPECT_EQ(dialog->class_name, L"");
  EXPECT_EQ(dialog->point_size, 8);
  EXPECT_EQ(dialog->face, L"MS Shell Dlg");
  EXPECT_EQ(std::vector<short>({dialog->x, dialog->y, dialog->cx, dialog->cy}),
            std::vector<short>({0, 0, 247, 122}));

  struct Control {
    int id;
    const wchar_t* class_name;
    const wchar_t* text;
    short x, y, cx, cy;
    DWORD style;
  };
  const DWORD child = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  // In template order; the window sets the tab order itself.
  const Control expected[] = {
      {1, L"Button", L"У&становить", 7, 101, 50, 14, child | WS_DISABLED | BS_DEFPUSHBUTTON},
      {2, L"Button", L"Вы&ход", 190, 101, 50, 14, child | BS_PUSHBUTTON},
      {3, L"Button", L"У&далить", 62, 101, 50, 14, child | WS_DISABLED | BS_DEFPUSHBUTTON},
      {1000, L"RichEdit20A", L"", 7, 84, 215, 13, child | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL},
      {4, L"Button", L"...", 223, 84, 17, 13, child | BS_DEFPUSHBUTTON | BS_FLAT},
      {-1, L"Static", L"", 7, 99, 233, 1, WS_CHILD | SS_ETCHEDFRAME},
      {5, L"Button", L"Авторы", 117, 101, 50, 14, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON},
  };
  ASSERT_EQ(dialog->items.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const DialogItem& item = dialog->items[i];
    const Control& want = expected[i];
    SCOPED_TRACE(want.id);
    EXPECT_EQ(item.id, want.id);
    // Class names are compared without regard to case, as the system does.
    EXPECT_EQ(lstrcmpiW(item.class_name.c_str(), want.class_name), 0) << item.class_name;
    EXPECT_EQ(item.text, want.text);
    EXPECT_EQ(std::vector<short>({item.x, item.y, item.cx, item.cy}),
              std::vector<short>({want.x, want.y, want.cx, want.cy}));
    EXPECT_EQ(item.style, want.style);
    EXPECT_EQ(item.ex_style, 0u);
  }
}

// What the window shows before the player does anything.
struct Shown {
  bool install;
  bool remove;
};

// The window takes a moment after a choice to show it: waits for the state
// first, then says what differs.
void ExpectShown(HWND window, Shown shown, const std::wstring& path = L"") {
  auto read = [&] {
    return std::tuple(driver::Inspect(window, kInstall), driver::Inspect(window, kRemove),
                      driver::Inspect(window, kPath));
  };
  driver::WaitUntil([&] {
    auto [install, remove, path_box] = read();
    return install.enabled == shown.install && remove.enabled == shown.remove &&
           path_box.text == path;
  });
  auto [install, remove, path_box] = read();
  EXPECT_TRUE(install.visible);
  EXPECT_EQ(install.enabled, shown.install);
  EXPECT_TRUE(remove.visible);
  EXPECT_EQ(remove.enabled, shown.remove);
  EXPECT_TRUE(path_box.visible);
  EXPECT_EQ(path_box.text, path);
}

// Runs the product without an argument in a folder of `place`, with its
// main window at hand.
class Session {
 public:
  Session(const Place& place, const std::string& start_in, const std::wstring& exe = ProductExe())
      : product_(exe, L"", place.PathOf(start_in)), window_(StartedMainWindow(product_)) {}

  const driver::Program& product() const { return product_; }
  HWND window() const { return window_; }

  // Chooses `file` in the file dialog that "..." opens.
  void Choose(const std::wstring& file) const {
    ASSERT_TRUE(driver::Press(window_, kBrowse));
    HWND dialog = product_.WaitForFileDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), window_);
    ASSERT_TRUE(driver::ChooseFile(dialog, file));
  }

  // Waits for the run to end as a closed window ends it.
  void ExpectClosed() const {
    ASSERT_TRUE(product_.WaitForExit());
    EXPECT_EQ(product_.exit_code(), static_cast<DWORD>(ExitCode::Done));
  }

 private:
  driver::Program product_;
  HWND window_;
};

void ExpectArchives(const Place& place, const std::string& game,
                    const std::map<std::string, fixture::Bytes>& originals, Recovery state) {
  const fixture::GameFolder folder = place.Game(game);
  for (const std::string& path : kArchives)
    EXPECT_EQ(ToString(Assess(folder, path, originals.at(path))), ToString(state)) << path;
}

std::map<std::string, fixture::Bytes> Originals(const Place& place, const std::string& game) {
  std::map<std::string, fixture::Bytes> originals;
  for (const std::string& path : kArchives) originals[path] = place.Game(game).Read(path);
  return originals;
}

TEST(MainWindow, OpensCentredAndEnablesTheButtonsForTheStartFolder) {
  struct Case {
    const char* name;
    std::function<void(const Place&)> prepare;
    const char* start_in;
    Shown shown;
  };
  const Case cases[] = {
      {"the game folder", [](const Place&) {}, "game", {true, false}},
      {"the game folder after an install",
       [](const Place& place) { place.InstallUnattended("game"); }, "game", {true, true}},
      {"a file in data that ends in .jbak",
       [](const Place& place) { place.Game("game").Write(".\\data\\notes.jbak", {1}); }, "game",
       {true, true}},
      {"backups under DLC only",
       [](const Place& place) { place.Game("game").Write(std::string(fixture::kDlc6) + ".jbak", {1}); },
       "game", {true, false}},
      {"anywhere else", [](const Place&) {}, "", {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place place;
    place.AddGame("game");
    c.prepare(place);
    const FileTree before = place.Files();

    Session session(place, c.start_in);
    HWND window = session.window();
    ASSERT_TRUE(window);
    EXPECT_EQ(driver::WindowText(window), L"VlmSkf_rus");
    ExpectShown(window, c.shown);
    for (auto [id, text] : {std::pair{kInstall, L"У&становить"}, {kRemove, L"У&далить"},
                            {kExit, L"Вы&ход"}, {kBrowse, L"..."}, {kAuthors, L"Авторы"}})
      EXPECT_EQ(driver::Inspect(window, id).text, text) << id;
    for (int hidden : {kAuthors, -1}) {
      const driver::ControlState state = driver::Inspect(window, hidden);
      EXPECT_TRUE(state.exists) << hidden;
      EXPECT_FALSE(state.visible) << hidden;
    }
    EXPECT_EQ(driver::Inspect(window, kPath).class_name, L"RichEdit20A");

    RECT frame;
    GetWindowRect(window, &frame);
    const RECT work = driver::WorkArea();
    EXPECT_NEAR(frame.left + frame.right, work.left + work.right, 1);
    EXPECT_NEAR(frame.top + frame.bottom, work.top + work.bottom, 1);

    driver::CloseBox(window);
    session.ExpectClosed();
    EXPECT_EQ(place.Files(), before);
  }
}

TEST(MainWindow, ChoosingAFileMakesItsFolderTheGameFolder) {
  Place place;
  place.AddGame("first");
  place.Game("first").Write(".\\data\\GAME00001.pac.jbak", {1});
  place.AddGame("second");
  const auto first = Originals(place, "first");
  const auto second = Originals(place, "second");

  Session session(place, "");
  ASSERT_TRUE(session.window());
  ExpectShown(session.window(), {false, false});

  // Leaving the dialog without a choice changes nothing.
  ASSERT_TRUE(driver::Press(session.window(), kBrowse));
  HWND dialog = session.product().WaitForFileDialog();
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(driver::CancelFileDialog(dialog));
  ExpectShown(session.window(), {false, false});

  session.Choose(place.PathOf("first") + L"\\VelmoriaSkyforge.exe");
  ExpectShown(session.window(), {true, true}, place.PathOf("first"));
  // A second choice replaces the first; Remove follows the new folder.
  session.Choose(place.PathOf("second") + L"\\VelmoriaSkyforge.exe");
  ExpectShown(session.window(), {true, false}, place.PathOf("second"));

  // The chosen folder is the current one: the install goes there.
  ASSERT_TRUE(driver::Press(session.window(), kInstall));
  ExpectBox(session.product(), kInstallDone, session.window());
  session.ExpectClosed();
  ExpectArchives(place, "second", second, Recovery::Patched);
  ExpectArchives(place, "first", first, Recovery::Original);
}

TEST(MainWindow, AnyOtherChosenFileNamesItsFolderToo) {
  Place place;
  place.Game("notes").Write(".\\readme.txt", {'h', 'i'});
  const FileTree before = place.Files();

  Session session(place, "");
  ASSERT_TRUE(session.window());
  session.Choose(place.PathOf("notes") + L"\\readme.txt");
  ExpectShown(session.window(), {true, false}, place.PathOf("notes"));

  ASSERT_TRUE(driver::Press(session.window(), kInstall));
  ExpectBox(session.product(), ArchiveMissing(L"GAME00000"), session.window());
  ExpectBox(session.product(), kInstallFailed, session.window());
  session.ExpectClosed();
  EXPECT_EQ(place.Files(), before);
}

// Game folders whose names the Windows-1251 code page cannot write.
TEST(MainWindow, AChosenFolderKeepsEveryCharacterOfItsName) {
  Place place;
  place.AddGame("game");
  const auto originals = Originals(place, "game");
  const std::wstring unusual = place.path() + L"\\Игра ★ ゲーム";
  ASSERT_TRUE(MoveFileW(place.PathOf("game").c_str(), unusual.c_str()));

  {
    Session session(place, "");
    ASSERT_TRUE(session.window());
    session.Choose(unusual + L"\\VelmoriaSkyforge.exe");
    EXPECT_TRUE(driver::WaitUntil([&] { return driver::Inspect(session.window(), kInstall).enabled; }));
    ASSERT_TRUE(driver::Press(session.window(), kInstall));
    ExpectBox(session.product(), kInstallDone, session.window());
    session.ExpectClosed();
  }
  ASSERT_TRUE(MoveFileW(unusual.c_str(), place.PathOf("game").c_str()));
  ExpectArchives(place, "game", originals, Recovery::Patched);
}

// The dialog may fill its boxes after it shows: waits for the name first.
void ExpectInitialName(HWND file_dialog) {
  auto name = [&] { return driver::WindowText(driver::FileNameBox(file_dialog)); };
  driver::WaitUntil([&] { return name() == L"VelmoriaSkyforge.exe"; });
  EXPECT_EQ(name(), L"VelmoriaSkyforge.exe");
}

// Points the shell dialog's class at a library that is not there, for the
// life of the object, so that the object cannot be made. Wine reads
// classes from the machine's part of the registry only.
class ShellDialogMissing {
 public:
  ShellDialogMissing() {
    wchar_t server[MAX_PATH] = {};
    DWORD size = sizeof server;
    saved_ = RegGetValueW(HKEY_LOCAL_MACHINE, kServer, nullptr, RRF_RT_REG_SZ, nullptr, server,
                          &size) == ERROR_SUCCESS;
    server_ = server;
    const wchar_t missing[] = L"missing-file-dialog.dll";
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, kServer, nullptr, REG_SZ, missing, sizeof missing);
  }
  ~ShellDialogMissing() {
    if (saved_)
      RegSetKeyValueW(HKEY_LOCAL_MACHINE, kServer, nullptr, REG_SZ, server_.c_str(),
                      static_cast<DWORD>((server_.size() + 1) * sizeof(wchar_t)));
  }
  ShellDialogMissing(const ShellDialogMissing&) = delete;
  ShellDialogMissing& operator=(const ShellDialogMissing&) = delete;

  bool saved() const { return saved_; }

 private:
  static constexpr wchar_t kServer[] =
      L"Software\\Classes\\CLSID\\{DC1C5A9C-E88A-4dde-A5A1-60F82A20AEF7}\\InprocServer32";
  bool saved_ = false;
  std::wstring server_;
};

// Where the shell's dialog object cannot be made, the classic dialog asks.
TEST(MainWindow, TheClassicFileDialogStandsInForTheShellOne) {
  ShellDialogMissing missing;
  ASSERT_TRUE(missing.saved());
  Place place;
  place.AddGame("game");
  Session session(place, "");
  ASSERT_TRUE(session.window());
  ASSERT_TRUE(driver::Press(session.window(), kBrowse));
  HWND dialog = session.product().WaitForFileDialog();
  ASSERT_TRUE(dialog);
  EXPECT_FALSE(GetDlgItem(dialog, 0x480));
  EXPECT_TRUE(GetDlgItem(dialog, 0x47C));
  ExpectInitialName(dialog);
  ASSERT_TRUE(driver::ChooseFile(dialog, place.PathOf("game") + L"\\VelmoriaSkyforge.exe"));
  ExpectShown(session.window(), {true, false}, place.PathOf("game"));
  driver::CloseBox(session.window());
  session.ExpectClosed();
}

TEST(MainWindow, TheShellFileDialogOffersTheGameExecutable) {
  Place place;
  Session session(place, "");
  ASSERT_TRUE(session.window());
  ASSERT_TRUE(driver::Press(session.window(), kBrowse));
  HWND dialog = session.product().WaitForFileDialog();
  ASSERT_TRUE(dialog);
  ExpectInitialName(dialog);
  // The file type box shows the one filter.
  HWND types = GetDlgItem(dialog, 0x470);
  ASSERT_TRUE(types);
  EXPECT_EQ(SendMessageW(types, CB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(driver::WindowText(types), L"Файл игры");
  ASSERT_TRUE(driver::CancelFileDialog(dialog));
  driver::CloseBox(session.window());
  session.ExpectClosed();
}

TEST(MainWindow, InstallAndRemoveReportTheOutcomeAndClose) {
  struct Case {
    const char* name;
    std::function<void(const Place&)> prepare;
    int button;
    std::vector<std::wstring> boxes;
    Recovery after;
    bool untouched = false;  // every file as it was
  };
  const Case cases[] = {
      {"install", [](const Place&) {}, kInstall, {kInstallDone}, Recovery::Patched},
      {"install again", [](const Place& place) { place.InstallUnattended("game"); }, kInstall,
       {kAlreadyInstalled}, Recovery::Patched, true},
      {"remove", [](const Place& place) { place.InstallUnattended("game"); }, kRemove,
       {kRemoveDone}, Recovery::Original},
      {"remove with a stray backup name",
       [](const Place& place) { place.Game("game").Write(".\\data\\notes.jbak", {1}); }, kRemove,
       {L"Русификатор не установлен: удалять нечего."}, Recovery::Original},
      {"remove with a damaged backup",
       [](const Place& place) { place.Game("game").Write(".\\data\\GAME00000.pac.jbak", {1, 2, 3}); },
       kRemove, {Mismatch(L"GAME00000"), L"Русификатор не установлен: удалять нечего."},
       Recovery::Original},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place place;
    place.AddGame("game");
    const auto originals = Originals(place, "game");
    c.prepare(place);
    const FileTree before = place.Files();

    Session session(place, "game");
    ASSERT_TRUE(session.window());
    ASSERT_TRUE(driver::Press(session.window(), c.button));
    for (const std::wstring& text : c.boxes) ExpectBox(session.product(), text, session.window());
    session.ExpectClosed();
    if (c.untouched) EXPECT_EQ(place.Files(), before);
    ExpectArchives(place, "game", originals, c.after);
  }
}

TEST(MainWindow, ExitEscapeAndTheCloseBoxTouchNoFile) {
  const std::pair<const char*, std::function<void(HWND)>> ways[] = {
      {"Exit", [](HWND window) { EXPECT_TRUE(driver::Press(window, kExit)); }},
      {"Escape", [](HWND window) { driver::Key(window, VK_ESCAPE); }},
      {"close box", [](HWND window) { driver::CloseBox(window); }},
  };
  for (const auto& [name, close] : ways) {
    SCOPED_TRACE(name);
    Place place;
    place.AddGame("game");
    place.InstallUnattended("game");
    const FileTree before = place.Files();
    Session session(place, "game");
    ASSERT_TRUE(session.window());
    close(session.window());
    session.ExpectClosed();
    EXPECT_EQ(place.Files(), before);
  }
}

TEST(MainWindow, AFileErrorInInstallLeavesTheWindowOpenAndUsable) {
  Place place;
  // So deep that the game data archive's name keeps within the installer's
  // path limit and its backup's name does not: creating the backup fails.
  // With a space now and then, so that the message box can wrap the path.
  std::string game(237 - place.path().size() - 1, 'g');
  for (size_t i = 9; i + 1 < game.size(); i += 10) game[i] = ' ';
  place.AddGame(game);
  const auto originals = Originals(place, game);
  const std::wstring backup = place.PathOf(game) + L"\\data\\GAME00000.pac.jbak";

  Session session(place, game);
  ASSERT_TRUE(session.window());
  ExpectShown(session.window(), {true, false});
  ASSERT_TRUE(driver::Press(session.window(), kInstall));
  ExpectBox(session.product(), L"Путь " + backup + L" недопустим.", session.window(), driver::Icon::Stop);

  // The next press is taken: no closing message came between.
  ASSERT_TRUE(driver::Press(session.window(), kBrowse));
  HWND dialog = session.product().WaitFor(
      [](HWND window) { return driver::IsFileDialog(window) || driver::IsMessageBox(window); });
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(driver::IsFileDialog(dialog));
  ASSERT_TRUE(driver::CancelFileDialog(dialog));
  EXPECT_TRUE(IsWindowVisible(session.window()));
  ExpectShown(session.window(), {true, false});

  ASSERT_TRUE(driver::Press(session.window(), kExit));
  session.ExpectClosed();
  ExpectArchives(place, game, originals, Recovery::Original);
}

TEST(MainWindow, ASecondInstanceIsTurnedAwayWhileTheWindowIsOpen) {
  Place place;
  place.AddGame("game");
  Session first(place, "game");
  ASSERT_TRUE(first.window());

  driver::Outcome second = driver::Run(ProductExe(), L"", place.PathOf("game"));
  ASSERT_TRUE(second.finished);
  EXPECT_EQ(second.exit_code, static_cast<DWORD>(ExitCode::AlreadyRunning));
  ASSERT_EQ(second.boxes.size(), 1u);
  EXPECT_EQ(second.boxes[0].text, L"Уже запущено!");
  EXPECT_EQ(second.boxes[0].icon, driver::Icon::Warning);

  EXPECT_TRUE(first.product().running());
  EXPECT_TRUE(IsWindowVisible(first.window()));
  driver::CloseBox(first.window());
  first.ExpectClosed();
}

// Another program at work in the game folder (the Linux tool, say) holds
// the folder's lock: Install and Remove say so and nothing else, the window
// stays, and once the other program is done the same press goes through.
TEST(MainWindow, AnotherProgramInTheGameFolderIsNamedAndTheWindowStays) {
  for (int button : {kInstall, kRemove}) {
    SCOPED_TRACE(button == kInstall ? "install" : "remove");
    Place place;
    place.AddGame("game");
    const auto originals = Originals(place, "game");
    if (button == kRemove) place.InstallUnattended("game");
    const FileTree before = place.Files();

    const std::wstring archive = place.PathOf("game") + L"\\data\\GAME00000.pac";
    HANDLE other = CreateFileW(archive.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    OVERLAPPED at{};
    at.OffsetHigh = 0x40000000;  // byte 2^62, where every program of ours locks
    ASSERT_TRUE(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));

    Session session(place, "game");
    ASSERT_TRUE(session.window());
    ASSERT_TRUE(driver::Press(session.window(), button));
    ExpectBox(session.product(), L"Уже запущено!", session.window());
    EXPECT_TRUE(IsWindowVisible(session.window()));
    EXPECT_EQ(place.Files(), before);

    ASSERT_TRUE(UnlockFileEx(other, 0, 1, 0, &at));
    CloseHandle(other);
    ASSERT_TRUE(driver::Press(session.window(), button));
    ExpectBox(session.product(), button == kInstall ? kInstallDone : kRemoveDone, session.window());
    session.ExpectClosed();
    ExpectArchives(place, "game", originals,
                   button == kInstall ? Recovery::Patched : Recovery::Original);
  }
}

// The control of the window that has the keyboard focus; 0 for none.
int FocusedId(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return 0;
  return info.hwndFocus && IsChild(window, info.hwndFocus) ? GetDlgCtrlID(info.hwndFocus) : 0;
}

// The buttons drawn as the default, with the thick border.
std::vector<int> DefaultButtons(HWND window) {
  std::vector<int> found;
  for (int id : {kInstall, kRemove, kExit, kBrowse})
    if ((GetWindowLongW(GetDlgItem(window, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      found.push_back(id);
  return found;
}

void ExpectFocusOn(HWND window, int id) {
  driver::WaitUntil([&] { return FocusedId(window) == id; });
  EXPECT_EQ(FocusedId(window), id);
}

// The focus moves first, then the default.
void ExpectDefault(HWND window, int id) {
  driver::WaitUntil([&] { return DefaultButtons(window) == std::vector<int>{id}; });
  EXPECT_EQ(DefaultButtons(window), std::vector<int>{id});
}

// Tab goes round the controls as they stand on the screen, skipping the
// disabled ones, from the button the player goes on with; each button that
// it reaches is drawn as the default, and on the path box the first one is.
TEST(MainWindowKeyboard, TabFollowsTheScreenFromTheButtonThePlayerGoesOnWith) {
  struct Case {
    const char* name;
    std::function<void(const Place&)> prepare;
    const char* start_in;
    int first;
    std::vector<int> ring;  // where each Tab goes, back to `first`
  };
  const Case cases[] = {
      {"the game folder after an install",
       [](const Place& place) { place.Game("game").Write(".\\data\\notes.jbak", {1}); }, "game",
       kInstall, {kRemove, kExit, kPath, kBrowse, kInstall}},
      {"the game folder", [](const Place&) {}, "game", kInstall, {kExit, kPath, kBrowse, kInstall}},
      {"anywhere else", [](const Place&) {}, "", kBrowse, {kExit, kPath, kBrowse}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place place;
    place.AddGame("game");
    c.prepare(place);
    Session session(place, c.start_in);
    HWND window = session.window();
    ASSERT_TRUE(window);
    ExpectFocusOn(window, c.first);
    ExpectDefault(window, c.first);
    for (int next : c.ring) {
      SCOPED_TRACE(next);
      driver::Key(window, VK_TAB);
      ExpectFocusOn(window, next);
      ExpectDefault(window, next == kPath ? c.first : next);
    }
    driver::CloseBox(window);
    session.ExpectClosed();
  }
}

// Enter presses the button that has the focus.
TEST(MainWindowKeyboard, EnterPressesTheFocusedButton) {
  struct Case {
    const char* name;
    bool installed;
    int tabs;
    std::vector<std::wstring> boxes;
    Recovery after;
  };
  const Case cases[] = {
      {"Install, where the focus starts", false, 0, {kInstallDone}, Recovery::Patched},
      {"Remove, a Tab on", true, 1, {kRemoveDone}, Recovery::Original},
      {"Exit, two Tabs on", true, 2, {}, Recovery::Patched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place place;
    place.AddGame("game");
    const auto originals = Originals(place, "game");
    if (c.installed) place.InstallUnattended("game");
    const FileTree before = place.Files();

    Session session(place, "game");
    HWND window = session.window();
    ASSERT_TRUE(window);
    ExpectFocusOn(window, kInstall);
    for (int i = 0; i < c.tabs; ++i) {
      const int from = FocusedId(window);
      driver::Key(window, VK_TAB);
      driver::WaitUntil([&] { return FocusedId(window) != from; });
    }
    driver::Key(window, VK_RETURN);
    for (const std::wstring& text : c.boxes) ExpectBox(session.product(), text, window);
    session.ExpectClosed();
    if (c.boxes.empty()) EXPECT_EQ(place.Files(), before);
    ExpectArchives(place, "game", originals, c.after);
  }
}

// Started elsewhere, the keyboard alone finds the game: Enter opens the
// file dialog, and after the choice of the game Enter installs.
TEST(MainWindowKeyboard, StartedElsewhereEnterOpensTheFileDialog) {
  Place place;
  place.AddGame("game");
  const auto originals = Originals(place, "game");
  Session session(place, "");
  HWND window = session.window();
  ASSERT_TRUE(window);
  ExpectFocusOn(window, kBrowse);
  driver::Key(window, VK_RETURN);
  HWND dialog = session.product().WaitForFileDialog();
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(driver::ChooseFile(dialog, place.PathOf("game") + L"\\VelmoriaSkyforge.exe"));
  ExpectShown(window, {true, false}, place.PathOf("game"));
  ExpectFocusOn(window, kInstall);
  driver::Key(window, VK_RETURN);
  ExpectBox(session.product(), kInstallDone, window);
  session.ExpectClosed();
  ExpectArchives(place, "game", originals, Recovery::Patched);
}

}  // namespace

namespace {

// The running game holds the system data archive, letting others read it
// but nobody write it: Install and Remove name that file and change
// nothing at all, not even the game data archive, and offer to try again;
// Повторить, while the game still holds it, is refused the same way, and
// once the game is closed it finishes the job.
TEST(MainWindow, AnArchiveTheGameHoldsChangesNothingAndIsNamed) {
  const std::wstring held_message =
      L"Не удалось открыть для записи файл data\\SYSTEM00000.pac.\r\n"
      L"Закройте игру и её лаунчер и попробуйте ещё раз.";
  struct Case {
    const char* name;
    int button;
    std::wstring closing;
    const wchar_t* done;
    Recovery after;
  };
  const Case cases[] = {
      {"install", kInstall,
       L"Русификатор не установлен: игра осталась как была.\r\nЗакройте игру и попробуйте ещё раз.",
       L"Установка успешно завершена!", Recovery::Patched},
      {"remove", kRemove,
       L"Русификатор не удалён, но ничего не потеряно: игра осталась как была.\r\n"
       L"Закройте игру и попробуйте ещё раз.",
       L"Удаление успешно произведено!", Recovery::Original},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place place;
    place.AddGame("game");
    const auto originals = Originals(place, "game");
    if (c.button == kRemove) place.InstallUnattended("game");
    const FileTree before = place.Files();

    const std::wstring archive = place.PathOf("game") + L"\\data\\SYSTEM00000.pac";
    HANDLE game = CreateFileW(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(game, INVALID_HANDLE_VALUE);
    Session session(place, "game");
    ASSERT_TRUE(session.window());
    ASSERT_TRUE(driver::Press(session.window(), c.button));
    ExpectBox(session.product(), held_message, session.window());
    ExpectRetryBox(session.product(), c.closing, session.window(), IDRETRY);
    ExpectBox(session.product(), held_message, session.window());
    EXPECT_EQ(place.Files(), before);

    CloseHandle(game);
    ExpectRetryBox(session.product(), c.closing, session.window(), IDRETRY);
    ExpectBox(session.product(), c.done, session.window());
    session.ExpectClosed();
    ExpectArchives(place, "game", originals, c.after);
  }
}

}  // namespace

namespace {

// What stands in the way of a press in the game folder, named by the
// message, then what the player does about it and the press after that.
// Only a backup that leads nowhere beside an archive without the
// translation goes; every other file stays as it was until the player
// has done what the message says.
TEST(MainWindow, WhatStandsInTheWayIsNamedAndThePlayersNextPressFinishes) {
  using ArchiveBytes = std::map<std::string, fixture::Bytes>;
  using Step = std::function<void(const Place&, const ArchiveBytes&)>;
  const auto archive = [](const Place& place) { return place.PathOf("game") + L"\\data\\SYSTEM00000.pac"; };
  const auto aside = [](const Place& place) { return place.path() + L"\\SYSTEM00000.pac"; };
  const Step move_aside = [=](const Place& place, const ArchiveBytes&) {
    ASSERT_TRUE(MoveFileW(archive(place).c_str(), aside(place).c_str()));
  };
  const Step move_back = [=](const Place& place, const ArchiveBytes&) {
    ASSERT_TRUE(MoveFileW(aside(place).c_str(), archive(place).c_str()));
  };
  const std::wstring not_translated = L"Русификатор не установлен: удалять нечего.";
  const std::wstring nothing_changed =
      L"Русификатор не удалён, но ничего не потеряно: игра осталась как была.\r\n"
      L"Сделайте то, что сказано выше, и нажмите «Удалить» ещё раз.";
  struct Press {
    int button;
    std::vector<std::wstring> boxes;
  };
  struct Case {
    const char* name;
    bool installed;
    Step fault;
    Press first;
    std::vector<std::wstring> gone;  // in the game folder, what the first press deletes
    Step mend;                       // what the player does next
    Press next;
    Recovery after;
    // In the game folder, a folder the last message named, which stays
    // until the player takes it away.
    std::wstring named = L"";
    // Windows refuses to write a file marked read-only; Wine, run as root
    // here, writes it all the same, so the immutable attribute stands in
    // for that refusal until the player clears the mark.
    bool mark_refuses = false;
  };
  const Case cases[] = {
      {"a folder at the system data backup", true,
       [=](const Place& place, const ArchiveBytes&) {
         place.Game("game").Remove(".\\data\\SYSTEM00000.pac.jbak");
         ASSERT_TRUE(CreateDirectoryW((archive(place) + L".jbak").c_str(), nullptr));
       },
       {kRemove,
        {L"Архив data\\SYSTEM00000.pac русифицирован, а бэкапа, который вернул бы его оригинал, нет, "
         L"поэтому русификатор не вернул ни одного архива: иначе игра осталась бы русифицированной "
         L"наполовину.\r\nПроверьте целостность файлов игры в её лаунчере: это вернёт оригиналы всех "
         L"архивов. Оставшиеся бэкапы затем уберёт кнопка «Удалить».",
         L"Вас спасет только проверка кэша!"}},
       {},
       // The launcher's file check puts every original back.
       [](const Place& place, const ArchiveBytes& originals) {
         for (const auto& [path, bytes] : originals) place.Game("game").Write(path, bytes);
       },
       {kRemove,
        {L"Не удалось открыть для чтения файл бэкапа data\\SYSTEM00000.pac.jbak.\r\n"
         L"Если это файл, разрешите его чтение и не удаляйте: по нему русификатор возвращает архив игры. "
         L"Если это не файл (папка, канал), уберите его. Затем попробуйте ещё раз.",
         kRemoveDone}},
       Recovery::Original, L"\\data\\SYSTEM00000.pac.jbak"},
      {"a folder at the system data archive", true,
       [=](const Place& place, const ArchiveBytes& originals) {
         move_aside(place, originals);
         ASSERT_TRUE(CreateDirectoryW(archive(place).c_str(), nullptr));
       },
       {kRemove,
        {L"Не удалось открыть для записи файл data\\SYSTEM00000.pac: на его месте не обычный файл "
         L"(папка, ссылка или устройство).\r\nУберите его оттуда и попробуйте ещё раз.",
         nothing_changed}},
       {},
       [=](const Place& place, const ArchiveBytes& originals) {
         ASSERT_TRUE(RemoveDirectoryW(archive(place).c_str()));
         move_back(place, originals);
       },
       {kRemove, {kRemoveDone}}, Recovery::Original},
      {"a 12-byte backup beside a copy of an archive, not installed", false,
       [](const Place& place, const ArchiveBytes& originals) {
         const fixture::GameFolder game = place.Game("game");
         game.Write(".\\data\\GAME00001.pac", originals.at(fixture::kGameData));
         game.Write(".\\data\\GAME00001.pac.jbak", {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
       },
       {kRemove, {Mismatch(L"GAME00001"), not_translated}},
       {L"\\data\\GAME00001.pac.jbak"},
       [](const Place&, const ArchiveBytes&) {},
       {kInstall, {kInstallDone}}, Recovery::Patched},
      {"a system data archive marked read-only", true,
       [=](const Place& place, const ArchiveBytes&) {
         ASSERT_TRUE(SetFileAttributesW(archive(place).c_str(), FILE_ATTRIBUTE_READONLY));
       },
       {kRemove,
        {L"Не удалось открыть для записи файл data\\SYSTEM00000.pac: он помечен «только для чтения».\r\n"
         L"Снимите эту отметку в свойствах файла и попробуйте ещё раз.",
         nothing_changed}},
       {},
       [=](const Place& place, const ArchiveBytes&) {
         ASSERT_TRUE(SetFileAttributesW(archive(place).c_str(), FILE_ATTRIBUTE_NORMAL));
       },
       {kRemove, {kRemoveDone}}, Recovery::Original, L"", true},
      {"no system data archive", false, move_aside,
       {kInstall, {ArchiveMissing(L"SYSTEM00000"), kInstallFailed}}, {}, move_back,
       {kInstall, {kInstallDone}}, Recovery::Patched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place place;
    place.AddGame("game");
    const ArchiveBytes originals = Originals(place, "game");
    if (c.installed) place.InstallUnattended("game");
    c.fault(place, originals);
    std::optional<WriteProtected> refusal;
    if (c.mark_refuses && !refusal.emplace(archive(place)).set()) {
      std::cout << "[  SKIPPED ] " << c.name << ": the host does not let files be made immutable\n";
      continue;
    }
    FileTree expected = place.Files();
    for (const std::wstring& file : c.gone) EXPECT_EQ(expected.erase(place.PathOf("game") + file), 1u);

    const auto press = [&](const Press& p) {
      Session session(place, "game");
      ASSERT_TRUE(session.window());
      ASSERT_TRUE(driver::Press(session.window(), p.button));
      for (const std::wstring& text : p.boxes) ExpectBox(session.product(), text, session.window());
      session.ExpectClosed();
    };
    press(c.first);
    EXPECT_EQ(place.Files(), expected);
    if (refusal) refusal->Lift();
    c.mend(place, originals);
    press(c.next);
    if (!c.named.empty()) {
      const std::wstring named = place.PathOf("game") + c.named;
      EXPECT_EQ(GetFileAttributesW(named.c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY));
      EXPECT_TRUE(RemoveDirectoryW(named.c_str()));
    }
    ExpectArchives(place, "game", originals, c.after);
  }
}

// A remove the game cut short at the DLC archive leaves only that
// archive's backup: Remove is there to finish it. A DLC backup that leads
// nowhere, alone, offers nothing to remove.
TEST(MainWindow, RemoveIsThereWhenAnyBackupLeadsBack) {
  const std::string dlc6 = ".\\DLC\\VSKFDLC000000006\\VSKFDLC00000000600000.pac";
  for (bool leads_back : {true, false}) {
    SCOPED_TRACE(leads_back ? "a DLC backup that leads back" : "a DLC backup that leads nowhere");
    Place place;
    place.AddGame("game");
    const auto originals = Originals(place, "game");
    place.InstallUnattended("game");
    fixture::GameFolder game = place.Game("game");
    for (const std::string path : {".\\data\\GAME00000.pac", ".\\data\\SYSTEM00000.pac"}) {
      game.Write(path, originals.at(path));
      game.Remove(path + ".jbak");
    }
    if (!leads_back) game.Write(dlc6 + ".jbak", {1, 2, 3});

    Session session(place, "game");
    ASSERT_TRUE(session.window());
    ExpectShown(session.window(), {true, leads_back});
    if (!leads_back) {
      driver::CloseBox(session.window());
      session.ExpectClosed();
      continue;
    }
    ASSERT_TRUE(driver::Press(session.window(), kRemove));
    ExpectBox(session.product(), L"Удаление успешно произведено!", session.window());
    session.ExpectClosed();
    ExpectArchives(place, "game", originals, Recovery::Original);
  }
}

// Started from another folder (a launcher, a shortcut with another working
// folder, a terminal), the window takes the game folder that the program
// stands in, as if it had been picked. The start folder comes first.
TEST(MainWindow, StartedElsewhereItTakesTheGameItStandsIn) {
  struct Case {
    const char* name;
    std::function<void(const Place&)> prepare;
    const char* start_in;
    Shown shown;
    bool path_shown;
    int button;
    std::wstring closing;
    Recovery game_after;
  };
  const Case cases[] = {
      {"a game without backups", [](const Place&) {}, "", {true, false}, true, kInstall, kInstallDone,
       Recovery::Patched},
      {"a game after an install", [](const Place& place) { place.InstallUnattended("game"); }, "",
       {true, true}, true, kRemove, kRemoveDone, Recovery::Original},
      {"a start folder with a game of its own", [](const Place& place) { place.AddGame("other"); },
       "other", {true, false}, false, kInstall, kInstallDone, Recovery::Original},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place place;
    place.AddGame("game");
    const auto originals = Originals(place, "game");
    c.prepare(place);
    const bool other_game = std::string(c.start_in) == "other";
    const auto other_originals = other_game ? Originals(place, "other") : originals;
    const std::wstring own_exe = place.PathOf("game") + L"\\VlmSkf_rus_dialogs_v2.2.exe";
    ASSERT_TRUE(CopyFileW(ProductExe().c_str(), own_exe.c_str(), TRUE));

    Session session(place, c.start_in, own_exe);
    ASSERT_TRUE(session.window());
    ExpectShown(session.window(), c.shown, c.path_shown ? place.PathOf("game") : L"");
    ASSERT_TRUE(driver::Press(session.window(), c.button));
    ExpectBox(session.product(), c.closing, session.window());
    session.ExpectClosed();
    ExpectArchives(place, "game", originals, c.game_after);
    if (other_game) ExpectArchives(place, "other", other_originals, Recovery::Patched);
  }
}

const std::wstring kNoWriteAccess =
    L"Не удалось открыть для записи файл data\\GAME00000.pac: нет прав на запись (папка игры "
    L"защищена от записи, или файл только для чтения).\r\n"
    L"Запустите русификатор от имени администратора (в Linux — от имени владельца папки игры).";
const std::wstring kOfferAdministrator =
    L"У русификатора нет прав на запись в файлы игры в этой папке (так бывает, когда игра "
    L"установлена в Program Files).\r\n"
    L"Запустить русификатор снова от имени администратора? Windows попросит подтверждения.";

// Answers the question that is up now.
void AnswerQuestion(const driver::Program& product, HWND owner, int answer) {
  HWND box = product.WaitForBox();
  ASSERT_TRUE(box) << "no question";
  const driver::SeenBox seen = driver::ReadBox(box);
  EXPECT_EQ(seen.text, kOfferAdministrator);
  EXPECT_EQ(seen.caption, kMessageCaption);
  EXPECT_EQ(seen.icon, driver::Icon::Question);
  EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
  EXPECT_TRUE(driver::AnswerBox(box, answer));
}

struct Search {
  DWORD first;
  const std::function<bool(HWND)>* match;
  HWND found = nullptr;
};

BOOL CALLBACK FindOfAnotherRun(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->first || owner == GetCurrentProcessId() || !IsWindowVisible(window) ||
      !(*search->match)(window))
    return TRUE;
  search->found = window;
  return FALSE;
}

// A window of the run that the product started as administrator, which
// under Wine is a plain run of the same program.
HWND WaitForAnotherRun(const driver::Program& first, const std::function<bool(HWND)>& match) {
  Search search{first.process_id(), &match};
  driver::WaitUntil([&] {
    EnumWindows(FindOfAnotherRun, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr;
  });
  return search.found;
}

// Ends, when it goes, whatever run the product started that is still
// there, so that a failed case leaves no window waiting for an answer.
class RunsStartedBy {
 public:
  explicit RunsStartedBy(const driver::Program& product) : parent_(product.process_id()) {}
  ~RunsStartedBy() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
      if (entry.th32ParentProcessID != parent_) continue;
      if (HANDLE run = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID)) {
        TerminateProcess(run, 255);
        WaitForSingleObject(run, INFINITE);
        CloseHandle(run);
      }
    }
    CloseHandle(snapshot);
  }
  RunsStartedBy(const RunsStartedBy&) = delete;
  RunsStartedBy& operator=(const RunsStartedBy&) = delete;

 private:
  DWORD parent_;
};

BOOL CALLBACK CountMainWindow(HWND window, LPARAM count) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != GetCurrentProcessId() && driver::IsMainWindow(window)) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// Every main window of ours there is, shown or hidden, but the test's own.
int MainWindows() {
  int count = 0;
  EnumWindows(CountMainWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

// Under Wine a run as administrator has no more rights than this one:
// none is offered. The player reads what Linux needs, and the window
// closes with the game as it was.
TEST(MainWindow, UnderWineNoRunAsAdministratorIsOffered) {
  const std::wstring under_wine =
      L"Русификатор ничего не изменил: игра осталась как была.\r\n"
      L"Запуск от имени администратора здесь не поможет: писать в папку игры не даёт Linux. "
      L"Сделайте своего пользователя владельцем папки игры и её файлов (или дайте ему право записи "
      L"в них) и проверьте, что диск с игрой подключён для записи. Затем повторите.";
  for (int button : {kInstall, kRemove}) {
    SCOPED_TRACE(button == kInstall ? "install" : "remove");
    Place place;
    place.AddGame("game");
    if (button == kRemove) place.InstallUnattended("game");
    const FileTree before = place.Files();
    WriteProtected archive(place.PathOf("game") + L"\\data\\GAME00000.pac");
    if (!archive.set()) GTEST_SKIP() << "the host does not let files be made immutable";

    Session session(place, "game");
    const RunsStartedBy runs(session.product());
    ASSERT_TRUE(session.window());
    ASSERT_TRUE(driver::Press(session.window(), button));
    ExpectBox(session.product(), kNoWriteAccess, session.window());
    ExpectBox(session.product(), under_wine, session.window());
    session.ExpectClosed();
    EXPECT_EQ(MainWindows(), 0);
    archive.Lift();
    EXPECT_EQ(place.Files(), before);
  }
}

// The game data archive may not be written: Install names it and offers to
// start the program again as administrator, which runs the unattended
// install on the game folder once this instance has let go of its lock.
// The executable is the one that takes the path it takes on Windows; under
// Wine the run it starts has no more rights, so whether it gets through is
// the test's to decide: the archive is made writable before it starts or
// not. The new run asks nothing: one offer for one press.
TEST(MainWindow, OnWindowsAnInstallThatMayNotWriteOffersToRunAsAdministratorOnce) {
  struct Case {
    const char* name;
    int answer;
    bool writable_for_the_new_run;
    std::vector<std::wstring> boxes_of_the_new_run;
    std::wstring closing;  // none when empty
    Recovery after;
  };
  const Case cases[] = {
      {"declined", IDNO, false, {},
       L"Русификатор не установлен: игра осталась как была.\r\n"
       L"Запустите русификатор от имени администратора и нажмите «Установить» ещё раз.",
       Recovery::Original},
      {"the new run installs", IDYES, true, {}, kInstallDone,
       Recovery::Patched},
      {"the new run may not write either", IDYES, false, {kNoWriteAccess},
       kInstallFailed, Recovery::Original},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place place;
    place.AddGame("game");
    const auto originals = Originals(place, "game");
    const FileTree before = place.Files();
    WriteProtected archive(place.PathOf("game") + L"\\data\\GAME00000.pac");
    if (!archive.set()) GTEST_SKIP() << "the host does not let files be made immutable";

    Session session(place, "game", ProductAsOnWindowsExe());
    const RunsStartedBy runs(session.product());
    ASSERT_TRUE(session.window());
    ASSERT_TRUE(driver::Press(session.window(), kInstall));
    ExpectBox(session.product(), kNoWriteAccess, session.window());
    EXPECT_EQ(place.Files(), before);
    if (c.writable_for_the_new_run) archive.Lift();
    AnswerQuestion(session.product(), session.window(), c.answer);
    for (const std::wstring& text : c.boxes_of_the_new_run) {
      HWND box = WaitForAnotherRun(session.product(), driver::IsMessageBox);
      ASSERT_TRUE(box) << "the new run said nothing";
      EXPECT_FALSE(IsWindowVisible(session.window()));
      EXPECT_EQ(driver::ReadBox(box).text, text);
      EXPECT_TRUE(driver::AnswerBox(box));
    }
    if (!c.closing.empty()) ExpectBox(session.product(), c.closing, session.window());
    session.ExpectClosed();
    archive.Lift();
    ExpectArchives(place, "game", originals, c.after);
    if (c.after == Recovery::Original) EXPECT_EQ(place.Files(), before);
  }
}

// The same for Remove. The program's argument only installs, so the run as
// administrator is the window again, in the game folder, where the player
// presses Remove once more; the first window ends as soon as the new one
// has started, so that none waits hidden behind it.
TEST(MainWindow, OnWindowsARemoveThatMayNotWriteOffersToRunAsAdministrator) {
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "agreed" : "declined");
    Place place;
    place.AddGame("game");
    const auto originals = Originals(place, "game");
    place.InstallUnattended("game");
    const FileTree before = place.Files();
    WriteProtected archive(place.PathOf("game") + L"\\data\\GAME00000.pac");
    if (!archive.set()) GTEST_SKIP() << "the host does not let files be made immutable";

    Session session(place, "game", ProductAsOnWindowsExe());
    const RunsStartedBy runs(session.product());
    ASSERT_TRUE(session.window());
    ASSERT_TRUE(driver::Press(session.window(), kRemove));
    ExpectBox(session.product(), kNoWriteAccess, session.window());
    if (answer == IDNO) {
      AnswerQuestion(session.product(), session.window(), IDNO);
      ExpectBox(session.product(),
                L"Русификатор не удалён, но ничего не потеряно: игра осталась как была.\r\n"
                L"Запустите русификатор от имени администратора и нажмите «Удалить» ещё раз.",
                session.window());
      session.ExpectClosed();
      archive.Lift();
      EXPECT_EQ(place.Files(), before);
      continue;
    }
    archive.Lift();
    AnswerQuestion(session.product(), session.window(), IDYES);
    // This run ends without a word: the new window says how it goes.
    session.ExpectClosed();
    HWND again = WaitForAnotherRun(session.product(), driver::IsMainWindow);
    ASSERT_TRUE(again) << "no window of the new run";
    EXPECT_EQ(MainWindows(), 1);
    ExpectShown(again, {true, true});
    ASSERT_TRUE(driver::Press(again, kRemove));
    HWND box = WaitForAnotherRun(session.product(), driver::IsMessageBox);
    ASSERT_TRUE(box);
    EXPECT_EQ(driver::ReadBox(box).text, kRemoveDone);
    EXPECT_TRUE(driver::AnswerBox(box));
    EXPECT_TRUE(driver::WaitUntil([] { return MainWindows() == 0; }));
    ExpectArchives(place, "game", originals, Recovery::Original);
  }
}

// A remove refused again in the window that the run as administrator
// opened: that press offers the run once more, and whatever the answer,
// one window stands at a time, none hidden behind another.
TEST(MainWindow, OnWindowsARemoveRefusedTwiceLeavesOneWindow) {
  Place place;
  place.AddGame("game");
  place.InstallUnattended("game");
  const FileTree before = place.Files();
  WriteProtected archive(place.PathOf("game") + L"\\data\\GAME00000.pac");
  if (!archive.set()) GTEST_SKIP() << "the host does not let files be made immutable";

  Session session(place, "game", ProductAsOnWindowsExe());
  const RunsStartedBy runs(session.product());
  ASSERT_TRUE(session.window());
  ASSERT_TRUE(driver::Press(session.window(), kRemove));
  ExpectBox(session.product(), kNoWriteAccess, session.window());
  AnswerQuestion(session.product(), session.window(), IDYES);
  session.ExpectClosed();

  HWND again = WaitForAnotherRun(session.product(), driver::IsMainWindow);
  ASSERT_TRUE(again) << "no window of the new run";
  EXPECT_EQ(MainWindows(), 1);
  DWORD again_id = 0;
  GetWindowThreadProcessId(again, &again_id);
  HANDLE again_run = OpenProcess(SYNCHRONIZE, FALSE, again_id);
  ASSERT_TRUE(again_run);
  ASSERT_TRUE(driver::Press(again, kRemove));
  HWND box = WaitForAnotherRun(session.product(), driver::IsMessageBox);
  ASSERT_TRUE(box);
  EXPECT_EQ(driver::ReadBox(box).text, kNoWriteAccess);
  EXPECT_TRUE(driver::AnswerBox(box));
  HWND question = WaitForAnotherRun(session.product(), driver::IsMessageBox);
  ASSERT_TRUE(question);
  EXPECT_EQ(driver::ReadBox(question).text, kOfferAdministrator);
  EXPECT_EQ(MainWindows(), 1);
  EXPECT_TRUE(driver::AnswerBox(question, IDNO));
  HWND closing = WaitForAnotherRun(session.product(), driver::IsMessageBox);
  ASSERT_TRUE(closing);
  EXPECT_EQ(driver::ReadBox(closing).text,
            L"Русификатор не удалён, но ничего не потеряно: игра осталась как была.\r\n"
            L"Запустите русификатор от имени администратора и нажмите «Удалить» ещё раз.");
  EXPECT_TRUE(driver::AnswerBox(closing));
  EXPECT_EQ(WaitForSingleObject(again_run, driver::kPatience), WAIT_OBJECT_0);
  CloseHandle(again_run);
  EXPECT_EQ(MainWindows(), 0);
  archive.Lift();
  EXPECT_EQ(place.Files(), before);
}

// After a pick with "...", Enter goes on with the game found there: Install
// is the default button and has the focus. A folder without the game keeps
// them on "...", for another pick.
TEST(MainWindow, AfterAPickEnterGoesOnWithTheGameFound) {
  Place place;
  place.AddGame("game");
  place.Game("notes").Write(".\\readme.txt", {'h', 'i'});
  const auto originals = Originals(place, "game");
  Session session(place, "");
  ASSERT_TRUE(session.window());
  const auto focused = [&] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(session.window(), nullptr), &info);
    return GetDlgCtrlID(info.hwndFocus);
  };
  const auto default_button = [&] { return LOWORD(SendMessageW(session.window(), DM_GETDEFID, 0, 0)); };

  session.Choose(place.PathOf("notes") + L"\\readme.txt");
  ExpectShown(session.window(), {true, false}, place.PathOf("notes"));
  EXPECT_EQ(default_button(), kBrowse);
  EXPECT_EQ(focused(), kBrowse);

  session.Choose(place.PathOf("game") + L"\\VelmoriaSkyforge.exe");
  ExpectShown(session.window(), {true, false}, place.PathOf("game"));
  EXPECT_TRUE(driver::WaitUntil([&] { return focused() == kInstall; }));
  EXPECT_EQ(default_button(), kInstall);
  driver::Key(session.window(), VK_RETURN);
  ExpectBox(session.product(), kInstallDone, session.window());
  session.ExpectClosed();
  ExpectArchives(place, "game", originals, Recovery::Patched);
}

// Install, Remove and Exit answer Alt and their underlined letters.
TEST(MainWindow, TheButtonsAnswerTheirAccessKeys) {
  struct Case {
    const char* name;
    wchar_t letter;
    bool installed;
    std::wstring closing;  // none when empty
    Recovery after;
  };
  const Case cases[] = {
      {"Установить", L'с', false, kInstallDone, Recovery::Patched},
      {"Удалить", L'д', true, kRemoveDone, Recovery::Original},
      {"Выход", L'х', true, L"", Recovery::Patched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place place;
    place.AddGame("game");
    const auto originals = Originals(place, "game");
    if (c.installed) place.InstallUnattended("game");
    Session session(place, "game");
    ASSERT_TRUE(session.window());
    ExpectShown(session.window(), {true, c.installed});
    driver::AltKey(session.window(), c.letter);
    if (!c.closing.empty()) ExpectBox(session.product(), c.closing, session.window());
    session.ExpectClosed();
    ExpectArchives(place, "game", originals, c.after);
  }
}

// What the stores leave in the registry and in %ProgramData%, in this
// prefix, for the life of the object; all of it goes with it.
class StoreRecords {
 public:
  StoreRecords() {
    wchar_t data[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"ProgramData", data, MAX_PATH);
    epic_ = std::wstring(data, length) + L"\\Epic";
    manifests_ = epic_ + L"\\EpicGamesLauncher\\Data\\Manifests";
    Clear();
  }
  ~StoreRecords() { Clear(); }
  StoreRecords(const StoreRecords&) = delete;
  StoreRecords& operator=(const StoreRecords&) = delete;

  static void String(HKEY root, const wchar_t* key, const wchar_t* name, const std::wstring& value) {
    Value(root, key, name, REG_SZ, value.c_str(), DWORD((value.size() + 1) * sizeof(wchar_t)));
  }
  static void Value(HKEY root, const wchar_t* key, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(RegSetKeyValueW(root, key, name, type, data, size), ERROR_SUCCESS);
  }
  // A file of a store's, its text UTF-8 as the stores write it.
  static void File(const std::wstring& path, const std::wstring& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), utf8.data(), size, nullptr, nullptr);
    std::ofstream(std::filesystem::path(path), std::ios::binary) << utf8;
  }
  const std::wstring& manifests() const { return manifests_; }

 private:
  void Clear() {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Valve");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Valve");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\GOG.com");
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(epic_), ignored);
  }

  std::wstring epic_;
  std::wstring manifests_;
};

// Backslashes doubled, as in Steam's files and in JSON.
std::wstring Escaped(const std::wstring& path) {
  std::wstring out;
  for (wchar_t c : path) out += c == L'\\' ? std::wstring(L"\\\\") : std::wstring(1, c);
  return out;
}

std::wstring Library(const std::wstring& root, const std::vector<std::wstring>& libraries) {
  std::wstring text = L"\"libraryfolders\"\n{\n";
  for (size_t i = 0; i < libraries.size(); ++i)
    text += L"\t\"" + std::to_wstring(i) + L"\"\n\t{\n\t\t\"path\"\t\t\"" + Escaped(libraries[i]) +
            L"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"1234560\"\t\t\"9876543210\"\n\t\t}\n\t}\n";
  return text + L"}\n";
}

// Steam writes its folder in lower case with forward slashes.
std::wstring AsSteamPath(std::wstring path) {
  for (wchar_t& c : path) c = c == L'\\' ? L'/' : towlower(c);
  return path;
}

// Started from a folder that is neither the game's nor beside it, the
// window takes the folder a store installed the game in, as if picked.
TEST(MainWindow, StartedElsewhereTakesTheFolderAStoreInstalledTheGameIn) {
  struct Case {
    const char* name;
    const char* game;  // where the game lies; none for nothing found
    std::function<void(const Place&, const StoreRecords&)> prepare;
  };
  const Case cases[] = {
      {"Steam's own folder from HKCU, its library on another disk by its manifest",
       "library\\steamapps\\common\\Velmoria Skyforge",
       [](const Place& place, const StoreRecords&) {
         StoreRecords::String(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath",
                              AsSteamPath(place.PathOf("steam")));
         StoreRecords::File(place.PathOf("steam") + L"\\steamapps\\libraryfolders.vdf",
                            Library(place.PathOf("steam"), {place.PathOf("steam"), place.PathOf("library")}));
         StoreRecords::File(place.PathOf("library") + L"\\steamapps\\appmanifest_1234560.acf",
                            L"\"AppState\"\n{\n\t\"appid\"\t\t\"1234560\"\n"
                            L"\t\"installdir\"\t\t\"Velmoria Skyforge\"\n}\n");
       }},
      {"Steam's folder from HKLM, the game in its common with no manifest", "steam\\steamapps\\common\\VS",
       [](const Place& place, const StoreRecords&) {
         StoreRecords::String(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Valve\\Steam", L"InstallPath", place.PathOf("steam"));
       }},
      {"GOG's entry", "GOG Games\\Velmoria Skyforge",
       [](const Place& place, const StoreRecords&) {
         StoreRecords::String(HKEY_LOCAL_MACHINE, L"SOFTWARE\\GOG.com\\Games\\1207658924", L"path",
                              place.PathOf("GOG Games\\Velmoria Skyforge"));
       }},
      {"Epic's manifest", "Epic Games\\VelmoriaSkyforge",
       [](const Place& place, const StoreRecords& records) {
         StoreRecords::File(records.manifests() + L"\\0123456789ABCDEF.item",
                            L"{\n\t\"FormatVersion\": 0,\n\t\"DisplayName\": \"Velmoria Skyforge\",\n"
                            L"\t\"InstallLocation\": \"" + Escaped(place.PathOf("Epic Games\\VelmoriaSkyforge")) +
                            L"\",\n\t\"AppCategories\": [\"games\"]\n}\n");
       }},
      {"values of the wrong type, a cut library list, a manifest that is not JSON", nullptr,
       [](const Place& place, const StoreRecords& records) {
         const DWORD number = 7;
         StoreRecords::Value(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath", REG_DWORD, &number,
                             sizeof number);
         const std::wstring steam = place.PathOf("steam");
         StoreRecords::String(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Valve\\Steam", L"InstallPath", steam);
         const std::wstring list = Library(steam, {steam, place.PathOf("library")});
         StoreRecords::File(steam + L"\\steamapps\\libraryfolders.vdf", list.substr(0, list.size() - 3));
         place.AddGame("library\\steamapps\\common\\Velmoria Skyforge");
         StoreRecords::String(HKEY_LOCAL_MACHINE, L"SOFTWARE\\GOG.com\\Games\\1", L"path", place.PathOf("none"));
         StoreRecords::Value(HKEY_LOCAL_MACHINE, L"SOFTWARE\\GOG.com\\Games\\2", L"path", REG_DWORD, &number,
                             sizeof number);
         // The game's folder, but not as a string.
         const std::wstring game = place.PathOf("library\\steamapps\\common\\Velmoria Skyforge");
         StoreRecords::Value(HKEY_LOCAL_MACHINE, L"SOFTWARE\\GOG.com\\Games\\3", L"path", REG_BINARY,
                             game.c_str(), DWORD((game.size() + 1) * sizeof(wchar_t)));
         StoreRecords::File(records.manifests() + L"\\bad.item", L"{\"InstallLocation\": ");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place place;
    StoreRecords records;
    c.prepare(place, records);
    std::map<std::string, fixture::Bytes> originals;
    if (c.game) {
      place.AddGame(c.game);
      originals = Originals(place, c.game);
    }
    CreateDirectoryW(place.PathOf("Downloads").c_str(), nullptr);
    const FileTree before = place.Files();

    Session session(place, "Downloads");
    ASSERT_TRUE(session.window());
    if (!c.game) {
      // As before there was any search: nothing in the box, nothing to press.
      ExpectShown(session.window(), {false, false});
      driver::CloseBox(session.window());
      session.ExpectClosed();
      EXPECT_EQ(place.Files(), before);
      continue;
    }
    ExpectShown(session.window(), {true, false}, place.PathOf(c.game));
    ASSERT_TRUE(driver::Press(session.window(), kInstall));
    ExpectBox(session.product(), kInstallDone, session.window());
    session.ExpectClosed();
    ExpectArchives(place, c.game, originals, Recovery::Patched);
  }
}

}  // namespace
