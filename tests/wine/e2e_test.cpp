// The real executable, started as a player or a script would start it,
// with its message boxes read back and answered by the driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "recovery_check.h"
#include "driver.h"
#include "format_reader.h"
#include "game_fixture.h"
#include "le.h"
#include "scratch.h"
#include "startup.h"
#include "window_driver.h"

namespace {

const std::wstring kCaption = L"VlmSkf_rus_dialogs_v2.2";

DWORD Code(ExitCode code) { return static_cast<DWORD>(code); }

// Gives the folder as the game folder "game folder" inside a scratch
// folder, from where the program is started.
class EndToEnd : public ::testing::Test {
 protected:
  EndToEnd() : game_(scratch_.narrow() + "\\game folder") {
    game_.AddGame(true);
    for (const std::string& path : archives_) originals_[path] = game_.Read(path);
  }

  driver::Outcome Run(const std::wstring& tail, const std::wstring& exe = WindowsPathOf(PRODUCT_EXE)) {
    return driver::Run(exe, tail, scratch_.path());
  }

  std::wstring GameFolder() const { return scratch_.path() + L"\\game folder"; }

  void ExpectAll(Recovery state) {
    for (const std::string& path : archives_)
      EXPECT_EQ(Assess(game_, path, originals_[path]), state) << path;
  }

  ScratchFolder scratch_;
  fixture::GameFolder game_;
  const std::vector<std::string> archives_ = {fixture::kGameData, fixture::kSystemData,
                                              fixture::kDlc6};
  std::map<std::string, fixture::Bytes> originals_;
};

// Messages carry the warning icon; file errors the stop icon.
void ExpectBoxes(const driver::Outcome& outcome, const std::vector<std::wstring>& texts,
                 driver::Icon icon = driver::Icon::Warning, const std::wstring& caption = kCaption) {
  ASSERT_EQ(outcome.boxes.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(outcome.boxes[i].caption, caption);
    EXPECT_EQ(outcome.boxes[i].text, texts[i]);
    EXPECT_EQ(outcome.boxes[i].icon, icon);
  }
}

TEST_F(EndToEnd, TheFolderArgumentInstallsSilently) {
  const std::vector<std::wstring> tails = {
      L"\"" + GameFolder() + L"\"",  // quoted, with a space
      L"\"game folder\"",             // quoted, relative to the start folder
      L"game folder",                 // the whole rest of the line is the folder
  };
  for (const std::wstring& tail : tails) {
    SCOPED_TRACE(testing::PrintToString(tail));
    for (const std::string& path : archives_) {
      game_.Write(path, originals_[path]);
      game_.Remove(path + ".jbak");
    }
    driver::Outcome outcome = Run(tail);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exit_code, Code(ExitCode::Done));
    ExpectBoxes(outcome, {});
    ExpectAll(Recovery::Patched);
    for (const std::string& path : archives_) {
      EXPECT_GT(game_.Read(path).size(), originals_[path].size()) << path;
      const uint64_t header = TableSize(originals_[path]);
      EXPECT_EQ(game_.Read(path + ".jbak").size(), 12 + 2 * header + 40) << path;
    }
  }
}

TEST_F(EndToEnd, ASecondInstallFindsTheTranslationInstalled) {
  ASSERT_EQ(Run(L"\"" + GameFolder() + L"\"").exit_code, Code(ExitCode::Done));
  std::map<std::string, fixture::Bytes> installed;
  for (const std::string& path : archives_) installed[path] = game_.Read(path + ".jbak");

  driver::Outcome outcome = Run(L"\"" + GameFolder() + L"\"");
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.exit_code, Code(ExitCode::AlreadyInstalled));
  ExpectBoxes(outcome, {L"Похоже, что русификатор уже установлен.\r\n"
                        L"Воспользуйтесь кнопкой 'удалить', чтобы удалить его."});
  ExpectAll(Recovery::Patched);
  for (const std::string& path : archives_)
    EXPECT_EQ(game_.Read(path + ".jbak"), installed[path]) << path;
}

// What a kill while appending leaves, then a second install: its backups
// lead to the original, not to what the kill left.
TEST_F(EndToEnd, InstallingAgainAfterAnInterruptedInstallKeepsTheWayBack) {
  ASSERT_EQ(Run(L"\"" + GameFolder() + L"\"").exit_code, Code(ExitCode::Done));
  const fixture::Bytes patched = game_.Read(fixture::kGameData);
  const fixture::Bytes& game = originals_[fixture::kGameData];
  fixture::Bytes cut_short = game;
  cut_short.insert(cut_short.end(), patched.begin() + game.size(), patched.begin() + game.size() + 1000);
  game_.Write(fixture::kGameData, cut_short);
  game_.Write(fixture::kSystemData, originals_[fixture::kSystemData]);
  game_.Remove(std::string(fixture::kSystemData) + ".jbak");

  driver::Outcome outcome = Run(L"\"" + GameFolder() + L"\"");
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.exit_code, Code(ExitCode::Done));
  ExpectBoxes(outcome, {});
  ExpectAll(Recovery::Patched);
  EXPECT_EQ(game_.Read(fixture::kGameData), patched);
}

// The written first line, then the folder as given and what to do.
std::wstring WrongPath(const std::wstring& folder) {
  return L"Неверный путь!\r\nВ папке " + folder +
         L" нет файла VelmoriaSkyforge.exe, или путь к нему длиннее 259 знаков.\r\n"
         L"Укажите папку, в которой лежит этот файл; если путь слишком длинный, перенесите игру "
         L"в папку с более коротким путём и повторите.";
}

// The written first line, then where the archive should be and how to get it back.
std::wstring ArchiveMissing(const std::wstring& name) {
  return L"Не удалось открыть файл " + name + L"\r\nФайла data\\" + name +
         L".pac нет в папке игры.\r\nПроверьте целостность файлов игры в её лаунчере (это вернёт "
         L"недостающий файл) и установите русификатор снова.";
}

TEST_F(EndToEnd, AWrongPathIsRefusedAndNothingChanges) {
  driver::Outcome outcome = Run(L"\"" + scratch_.path() + L"\"");
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.exit_code, Code(ExitCode::WrongPath));
  ExpectBoxes(outcome, {WrongPath(scratch_.path())});
  ExpectAll(Recovery::Original);
}

// Started in one game folder with another past the path limit: neither is
// touched, and the start folder is not taken for the one asked for.
TEST_F(EndToEnd, AGamePathPastTheLimitIsRefusedAndNothingChanges) {
  // With a space now and then, so that the message box can wrap the folder it names.
  const std::wstring far_folder = MakeFolderOfLength(scratch_.path(), MAX_PATH + 20, true);
  fixture::GameFolder far_game(std::filesystem::path(far_folder).string());
  far_game.AddGame(true);
  std::map<std::string, fixture::Bytes> far_originals;
  for (const std::string& path : archives_) far_originals[path] = far_game.Read(path);

  driver::Outcome outcome = driver::Run(WindowsPathOf(PRODUCT_EXE), L"\"" + far_folder + L"\"", GameFolder());
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.exit_code, Code(ExitCode::WrongPath));
  ExpectBoxes(outcome, {WrongPath(far_folder)});
  ExpectAll(Recovery::Original);
  for (const std::string& path : archives_) {
    EXPECT_EQ(far_game.Read(path), far_originals[path]) << path;
    EXPECT_FALSE(far_game.Exists(path + ".jbak")) << path;
  }
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// A drive letter of the Wine session that leads to a folder, for the life
// of the object: a link among the prefix's devices, as Wine's own
// configuration makes one. No letter when none could be had.
class MappedDrive {
 public:
  explicit MappedDrive(const std::wstring& folder) {
    const char* prefix = std::getenv("WINEPREFIX");
    const std::string target = UnixPathOf(folder);
    if (!prefix || target.empty()) return;
    for (char letter = 'y'; letter > 'm'; --letter) {
      const std::wstring drive = {wchar_t(letter), L':'};
      if (GetDriveTypeW((drive + L"\\").c_str()) != DRIVE_NO_ROOT_DIR) continue;
      link_ = std::string(prefix) + "/dosdevices/" + letter + ":";
      if (StartUnixProgram(L"/bin/ln -s \"" + Wide(target) + L"\" \"" + Wide(link_) + L"\"") &&
          driver::WaitUntil([&] { return Reachable(drive); }, 5000))
        drive_ = drive;
      return;
    }
  }
  ~MappedDrive() {
    if (link_.empty() || !StartUnixProgram(L"/bin/rm -f \"" + Wide(link_) + L"\"")) return;
    driver::WaitUntil([&] { return drive_.empty() || !Reachable(drive_); }, 5000);
  }
  MappedDrive(const MappedDrive&) = delete;
  MappedDrive& operator=(const MappedDrive&) = delete;

  // "Y:", say.
  const std::wstring& drive() const { return drive_; }

 private:
  static bool Reachable(const std::wstring& drive) {
    return GetFileAttributesW((drive + L"\\").c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  std::string link_;
  std::wstring drive_;
};

// A drive's letter and colon alone name the folder current on that drive,
// but the game executable was looked for in its root: started in a game
// folder on the same drive, the run installs into the root's game and
// leaves the start folder's alone.
TEST_F(EndToEnd, ADriveAloneMeansItsRootNotTheFolderCurrentOnIt) {
  const fixture::GameFolder root_game(scratch_.narrow());
  root_game.AddGame(true);
  std::map<std::string, fixture::Bytes> root_originals;
  for (const std::string& path : archives_) root_originals[path] = root_game.Read(path);
  const MappedDrive mapped(scratch_.path());
  if (mapped.drive().empty()) GTEST_SKIP() << "no drive letter could be mapped";

  driver::Outcome outcome =
      driver::Run(WindowsPathOf(PRODUCT_EXE), mapped.drive(), mapped.drive() + L"\\game folder");
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.exit_code, Code(ExitCode::Done));
  ExpectBoxes(outcome, {});
  ExpectAll(Recovery::Original);
  for (const std::string& path : archives_)
    EXPECT_EQ(Assess(root_game, path, root_originals[path]), Recovery::Patched) << path;
}

TEST_F(EndToEnd, ASecondInstanceIsTurnedAway) {
  HANDLE first = CreateMutexW(nullptr, FALSE, L"velmoria skyforge rus lksdjfsahnmiaueoa3980a4m "
                                              L"3o8vmaldkjsmcao83mcaliumc8oru98,df");
  ASSERT_TRUE(first);
  driver::Outcome outcome = Run(L"\"" + GameFolder() + L"\"");
  CloseHandle(first);
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.exit_code, Code(ExitCode::AlreadyRunning));
  ExpectBoxes(outcome, {L"Уже запущено!"});
  ExpectAll(Recovery::Original);
}

TEST_F(EndToEnd, TheCaptionIsTheRunningFileName) {
  const std::wstring renamed = scratch_.path() + L"\\Русификатор 2.2.exe";
  ASSERT_TRUE(CopyFileW(WindowsPathOf(PRODUCT_EXE).c_str(), renamed.c_str(), TRUE));
  driver::Outcome outcome = Run(L"\"" + scratch_.path() + L"\"", renamed);
  ASSERT_TRUE(outcome.finished);
  ExpectBoxes(outcome, {WrongPath(scratch_.path())}, driver::Icon::Warning, L"Русификатор 2.2");
}

// A game folder so deep that the game data archive's name keeps within
// the path limit of the installer and its backup's name does not: creating
// the backup fails, before any archive is written.
TEST_F(EndToEnd, AFileErrorIsShownWithItsPathAndUndone) {
  // With a space now and then, so that the message box can wrap the path.
  std::string name(237 - scratch_.path().size() - 1, 'g');
  for (size_t i = 9; i + 1 < name.size(); i += 10) name[i] = ' ';
  fixture::GameFolder deep(scratch_.narrow() + "\\" + name);
  deep.AddGame(true);
  const fixture::Bytes game = deep.Read(fixture::kGameData), system = deep.Read(fixture::kSystemData);
  const std::wstring folder = scratch_.path() + L"\\" + std::wstring(name.begin(), name.end());
  driver::Outcome outcome = Run(L"\"" + folder + L"\"");
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.exit_code, Code(ExitCode::Failed));
  ExpectBoxes(outcome, {L"Путь " + folder + L"\\data\\GAME00000.pac.jbak недопустим."}, driver::Icon::Stop);
  EXPECT_EQ(deep.Read(fixture::kGameData), game);
  EXPECT_EQ(deep.Read(fixture::kSystemData), system);
  EXPECT_FALSE(deep.Exists(std::string(fixture::kSystemData) + ".jbak"));
}

// A folder at a backup's name is never taken for a backup nor replaced:
// the install says so, naming it, and writes nothing.
TEST_F(EndToEnd, AFolderAtABackupsNameStopsTheInstall) {
  const std::wstring backup = GameFolder() + L"\\data\\GAME00000.pac.jbak";
  ASSERT_TRUE(CreateDirectoryW(backup.c_str(), nullptr));
  driver::Outcome outcome = Run(L"\"" + GameFolder() + L"\"");
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.exit_code, Code(ExitCode::Failed));
  ExpectBoxes(outcome, {L"Не удалось открыть для чтения файл бэкапа data\\GAME00000.pac.jbak.\r\n"
                        L"Если это файл, разрешите его чтение и не удаляйте: по нему русификатор возвращает "
                        L"архив игры. Если это не файл (папка, канал), уберите его. Затем попробуйте ещё раз."});
  RemoveDirectoryW(backup.c_str());
  ExpectAll(Recovery::Original);
}

// An archive of the game is gone: the unattended install names it and
// writes no file at all; once the archive is back, it installs.
TEST_F(EndToEnd, AMissingArchiveIsNamedAndNoFileIsWritten) {
  const auto backups = [&] {
    std::vector<std::wstring> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch_.path()))
      if (entry.path().extension() == ".jbak") found.push_back(entry.path().wstring());
    return found;
  };
  game_.Remove(fixture::kSystemData);
  driver::Outcome outcome = Run(L"\"" + GameFolder() + L"\"");
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.exit_code, Code(ExitCode::Failed));
  ExpectBoxes(outcome, {ArchiveMissing(L"SYSTEM00000")});
  EXPECT_EQ(game_.Read(fixture::kGameData), originals_[fixture::kGameData]);
  EXPECT_EQ(game_.Read(fixture::kDlc6), originals_[fixture::kDlc6]);
  EXPECT_EQ(backups(), std::vector<std::wstring>{});

  game_.Write(fixture::kSystemData, originals_[fixture::kSystemData]);
  EXPECT_EQ(Run(L"\"" + GameFolder() + L"\"").exit_code, Code(ExitCode::Done));
  ExpectAll(Recovery::Patched);
}

// Room for half the game data archive's backup, the first file the install
// writes: the part written goes again and no archive is touched.
TEST_F(EndToEnd, AFullDiskLeavesEveryArchiveAsItWas) {
  const std::wstring disk = SmallDisk();
  if (disk.empty()) GTEST_SKIP() << "no small disk in this session";
  ScratchFolder place(disk);
  fixture::GameFolder game(std::filesystem::path(place.path()).string() + "\\game");
  game.AddGame(true);
  std::map<std::string, fixture::Bytes> originals;
  for (const std::string& path : archives_) originals[path] = game.Read(path);
  const uint64_t header = TableSize(originals[fixture::kGameData]);
  FillDisk(place.path(), (12 + 2 * header) / 2);

  driver::Outcome outcome = Run(L"\"" + place.path() + L"\\game\"");
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.exit_code, Code(ExitCode::Failed));
  ExpectBoxes(outcome,
              {L"Недостаточно места на диске для записи в " + place.path() +
               L"\\game\\data\\GAME00000.pac.jbak. Освободите место и повторите."},
              driver::Icon::Stop);
  for (const std::string& path : archives_)
    EXPECT_EQ(Assess(game, path, originals[path]), Recovery::Original) << path;
}

// Tables the executable cannot hold are refused before anything is read
// by them, with the archive named; the archives are sparse. Once the
// archive is whole again, the install goes through.
TEST_F(EndToEnd, AnArchiveTooBigToHoldIsRefusedByName) {
  struct Row {
    const char* what;
    uint64_t length;
    uint32_t entries;
    std::wstring text;
  };
  const Row rows[] = {
      {"4.3 GB, its table past 32 bits", 4'300'000'000ull, 14'913'081,
       L"Файл GAME00000 занимает 4 ГБ или больше, а архивы игры меньше: он повреждён. "
       L"Проверьте целостность файлов игры."},
      {"1.2 GB with 4000000 records", 1'200'000'000ull, 4'000'000,
       L"Файл GAME00000 повреждён: в его заголовке больше записей, чем бывает в архивах игры."},
  };
  const std::wstring archive = GameFolder() + L"\\data\\GAME00000.pac";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fixture::Bytes head = originals_[fixture::kGameData];
    StoreLE32(head.data() + fixture::kCountAt, row.entries);
    game_.Write(fixture::kGameData, head);
    std::filesystem::resize_file(archive, row.length);
    driver::Outcome outcome = Run(L"\"" + GameFolder() + L"\"");
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exit_code, Code(ExitCode::Failed));
    ExpectBoxes(outcome, {row.text});
    EXPECT_EQ(std::filesystem::file_size(archive), row.length);
    for (const std::string& path : archives_) EXPECT_FALSE(game_.Exists(path + ".jbak")) << path;

    game_.Write(fixture::kGameData, originals_[fixture::kGameData]);
    EXPECT_EQ(Run(L"\"" + GameFolder() + L"\"").exit_code, Code(ExitCode::Done));
    ExpectAll(Recovery::Patched);
    for (const std::string& path : archives_) {
      game_.Write(path, originals_[path]);
      game_.Remove(path + ".jbak");
    }
  }
}

// A player's folder on Linux may hold what only Unix makes: the script that
// starts this run lays out such folders (tests/contract/with-unix-files.sh),
// and the game is added here around them.
TEST(HostileUnixFolders, APipeOrALinkIsRefusedByNameAndNothingOutsideIsWritten) {
  const char* unix_files = std::getenv("VLM_UNIX_FILES");
  if (!unix_files || !*unix_files) GTEST_SKIP() << "this run has no files made by Unix calls";
  const std::string files = unix_files;
  const std::string root = files.substr(0, files.rfind('/'));
  const std::wstring start = WindowsPathOf(root);
  struct Row {
    const char* folder;
    std::vector<std::string> archives;  // the ones the folder lacks
    std::wstring text;
    driver::Icon icon;
  };
  const std::wstring link_backup = WindowsPathOf(root + "/link-backup") + L"\\data\\GAME00000.pac.jbak";
  const Row rows[] = {
      {"link-backup", {fixture::kGameData, fixture::kSystemData},
       link_backup + L" — ссылка на другой файл, а русификатор через ссылки не пишет. "
                     L"Удалите ссылку и повторите.",
       driver::Icon::Stop},
      {"pipe-archive", {fixture::kGameData}, L"Не удалось открыть файл SYSTEM00000",
       driver::Icon::Warning},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.folder);
    fixture::GameFolder game(std::filesystem::path(WindowsPathOf(root + "/" + row.folder)).string());
    game.Write(fixture::kExecutable, {'M', 'Z'});
    for (const std::string& path : row.archives)
      game.Write(path, fixture::MakeArchive(path == fixture::kGameData ? fixture::GameDataEntries()
                                                                       : fixture::SystemDataEntries()));
    std::map<std::string, fixture::Bytes> before;
    for (const std::string& path : row.archives) before[path] = game.Read(path);

    driver::Outcome outcome =
        driver::Run(WindowsPathOf(PRODUCT_EXE), L"\"" + WindowsPathOf(root + "/" + row.folder) + L"\"", start);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exit_code, Code(ExitCode::Failed));
    ExpectBoxes(outcome, {row.text}, row.icon);
    for (const std::string& path : row.archives) EXPECT_EQ(game.Read(path), before[path]) << path;
    EXPECT_EQ(ReadBytes(WindowsPathOf(root + "/elsewhere/precious.txt")),
              (fixture::Bytes{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
  }
}

// What the executable carries besides its code, read as Windows reads it.
TEST(ProductImage, CarriesItsVersionManifestIconAndSets) {
  const std::wstring exe = WindowsPathOf(PRODUCT_EXE);
  std::vector<char> version(GetFileVersionInfoSizeW(exe.c_str(), nullptr));
  ASSERT_FALSE(version.empty());
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, static_cast<DWORD>(version.size()), version.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(version.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00020002u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00020002u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  const std::map<std::wstring, std::wstring> strings = {
      {L"FileDescription", L"VlmSkf_rus_dialogs_v2.2"},
      {L"InternalName", L"VlmSkf_rus_dialogs_v2.2"},
      {L"OriginalFilename", L"VlmSkf_rus_dialogs_v2.2.exe"},
      {L"FileVersion", L"2.2.0.0"},
      {L"ProductVersion", L"2.2.0.0"},
  };
  for (const auto& [name, expected] : strings) {
    wchar_t* value = nullptr;
    std::wstring key = L"\\StringFileInfo\\041904E3\\" + name;
    ASSERT_TRUE(VerQueryValueW(version.data(), key.c_str(), reinterpret_cast<void**>(&value), &length))
        << testing::PrintToString(name);
    EXPECT_EQ(std::wstring(value), expected);
  }

  HMODULE image = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(image);
  auto resource = [&](LPCWSTR type, int number) -> std::string {
    HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(number), type);
    if (!found) return {};
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(image, found)));
    return std::string(bytes, SizeofResource(image, found));
  };
  const std::string manifest = resource(RT_MANIFEST, 1);
  for (const char* part : {"level=\"asInvoker\"", "<dpiAware", "true</dpiAware>",
                           ">PerMonitorV2</dpiAwareness>",
                           "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                           "processorArchitecture=\"x86\""})
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  EXPECT_FALSE(resource(RT_GROUP_ICON, 128).empty());
  for (int number = 129; number <= 135; ++number) {
    const fixture::Bytes set = ReadBytes(WindowsPathOf(SETS_DIR) + L"\\set" +
                                         std::to_wstring(number) + L".bin");
    EXPECT_EQ(resource(L"DATA", number), std::string(set.begin(), set.end())) << number;
  }
  FreeLibrary(image);
}

}  // namespace
