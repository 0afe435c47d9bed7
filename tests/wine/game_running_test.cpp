// The game running while the player presses Install or Remove: seen by its
// process, whether it holds its archives or only maps them, and a mapped
// archive that no one saw. Worked through the real executable's window, and
// its unattended install, as a player and a script would.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "recovery_check.h"
#include "startup.h"
#include "window_test_support.h"

namespace {

constexpr int kInstall = 1, kRemove = 3;

const std::vector<std::string> kArchives = {fixture::kGameData, fixture::kSystemData, fixture::kDlc6};

const std::wstring kGameRuns =
    L"Закройте игру: сейчас работает VelmoriaSkyforge.exe. Пока игра или другая программа держит её "
    L"архивы, русификатор их не меняет; ничего не изменено.\r\n"
    L"Закройте эти программы (игру и её лаунчер) и попробуйте ещё раз.";

// The game as a separate program, started from its own folder of the place
// under the name it is given, until the object goes.
class StandIn {
 public:
  StandIn(const Place& place, const std::wstring& name, const std::vector<std::wstring>& mapped) {
    static int count = 0;
    const std::wstring suffix = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++count);
    const std::wstring ready_name = L"vlm-stand-in-ready-" + suffix, stop_name = L"vlm-stand-in-stop-" + suffix;
    ready_ = CreateEventW(nullptr, TRUE, FALSE, ready_name.c_str());
    stop_ = CreateEventW(nullptr, TRUE, FALSE, stop_name.c_str());
    const std::wstring folder = place.PathOf("stand-in-" + std::to_string(count));
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring exe = folder + L"\\" + name;
    CopyFileW(WindowsPathOf(GAME_STAND_IN_EXE).c_str(), exe.c_str(), FALSE);
    std::wstring tail = ready_name + L" " + stop_name;
    for (const std::wstring& file : mapped) tail += L" \"" + file + L"\"";
    program_ = std::make_unique<driver::Program>(exe, tail, folder);
    // Running, with its archives mapped, once it says so.
    ready_now_ = WaitForSingleObject(ready_, driver::kPatience) == WAIT_OBJECT_0;
  }
  ~StandIn() {
    End();
    CloseHandle(ready_);
    CloseHandle(stop_);
  }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  bool ready() const { return ready_now_; }
  // The game closed: gone from the processes, its mappings with it.
  bool End() {
    SetEvent(stop_);
    return program_->WaitForExit();
  }

 private:
  HANDLE ready_ = nullptr;
  HANDLE stop_ = nullptr;
  bool ready_now_ = false;
  std::unique_ptr<driver::Program> program_;
};

std::map<std::string, fixture::Bytes> Originals(const Place& place) {
  std::map<std::string, fixture::Bytes> originals;
  for (const std::string& path : kArchives) originals[path] = place.Game("game").Read(path);
  return originals;
}

void ExpectArchives(const Place& place, const std::map<std::string, fixture::Bytes>& originals, Recovery state) {
  for (const std::string& path : kArchives)
    EXPECT_EQ(ToString(Assess(place.Game("game"), path, originals.at(path))), ToString(state)) << path;
}

// While the game runs, holding nothing or mapping its archives, Install and
// Remove change nothing, name it and offer to try again; Повторить tries
// again in place, refused while the game still runs and going through once
// it has ended. The unattended install changes nothing either, names the
// game and ends as failed; run again after the game, it installs.
TEST(GameRunning, InstallAndRemoveWaitForTheGameAndTryAgainInPlace) {
  struct Case {
    const char* name;
    int button;
    std::wstring closing, done;
    bool mapping;
  };
  const std::wstring install_in_use =
      L"Русификатор не установлен: игра осталась как была.\r\nЗакройте игру и попробуйте ещё раз.";
  const std::wstring remove_in_use =
      L"Русификатор не удалён, но ничего не потеряно: игра осталась как была.\r\n"
      L"Закройте игру и попробуйте ещё раз.";
  const Case cases[] = {
      {"install beside a game that holds nothing", kInstall, install_in_use, L"Установка успешно завершена!", false},
      {"install beside a game that maps its archives", kInstall, install_in_use, L"Установка успешно завершена!",
       true},
      {"remove beside a game that holds nothing", kRemove, remove_in_use, L"Удаление успешно произведено!", false},
      {"remove beside a game that maps its archives", kRemove, remove_in_use, L"Удаление успешно произведено!",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place place;
    place.AddGame("game");
    const auto originals = Originals(place);
    if (c.button == kRemove) place.InstallUnattended("game");
    std::vector<std::wstring> mapped;
    if (c.mapping)
      for (const std::string& path : kArchives)
        mapped.push_back(place.PathOf("game") + std::wstring(path.begin() + 1, path.end()));

    StandIn game(place, L"VelmoriaSkyforge.exe", mapped);
    ASSERT_TRUE(game.ready());
    const FileTree with_game = place.Files();
    driver::Program product(ProductExe(), L"", place.PathOf("game"));
    HWND window = StartedMainWindow(product);
    ASSERT_TRUE(window);
    ASSERT_TRUE(driver::Press(window, c.button));
    ExpectBox(product, kGameRuns, window);
    ExpectRetryBox(product, c.closing, window, IDRETRY);
    ExpectBox(product, kGameRuns, window);
    EXPECT_EQ(place.Files(), with_game);

    ASSERT_TRUE(game.End());
    ExpectRetryBox(product, c.closing, window, IDRETRY);
    ExpectBox(product, c.done, window);
    ASSERT_TRUE(product.WaitForExit());
    EXPECT_EQ(product.exit_code(), static_cast<DWORD>(ExitCode::Done));
    ExpectArchives(place, originals, c.button == kInstall ? Recovery::Patched : Recovery::Original);
  }

  // Отмена ends the run, as the window has always ended after Install,
  // with the game as it was.
  {
    SCOPED_TRACE("cancelled");
    Place place;
    place.AddGame("game");
    StandIn game(place, L"VelmoriaSkyforge.exe", {});
    ASSERT_TRUE(game.ready());
    const FileTree with_game = place.Files();
    driver::Program product(ProductExe(), L"", place.PathOf("game"));
    HWND window = StartedMainWindow(product);
    ASSERT_TRUE(window);
    ASSERT_TRUE(driver::Press(window, kInstall));
    ExpectBox(product, kGameRuns, window);
    ExpectRetryBox(product, install_in_use, window, IDCANCEL);
    ASSERT_TRUE(product.WaitForExit());
    EXPECT_EQ(product.exit_code(), static_cast<DWORD>(ExitCode::Done));
    EXPECT_EQ(place.Files(), with_game);
  }

  // The unattended install, as a script runs it.
  for (bool mapping : {false, true}) {
    SCOPED_TRACE(mapping ? "unattended, beside a game that maps its archives" : "unattended");
    Place place;
    place.AddGame("game");
    const auto originals = Originals(place);
    std::vector<std::wstring> mapped;
    if (mapping) mapped.push_back(place.PathOf("game") + L"\\data\\SYSTEM00000.pac");
    StandIn game(place, L"VelmoriaSkyforge.exe", mapped);
    ASSERT_TRUE(game.ready());
    const FileTree with_game = place.Files();
    const driver::Outcome refused = driver::Run(ProductExe(), L"\"" + place.PathOf("game") + L"\"", place.path());
    ASSERT_TRUE(refused.finished);
    EXPECT_EQ(refused.exit_code, static_cast<DWORD>(ExitCode::Failed));
    ASSERT_EQ(refused.boxes.size(), 1u);
    EXPECT_EQ(refused.boxes[0].text, kGameRuns);
    EXPECT_EQ(place.Files(), with_game);

    ASSERT_TRUE(game.End());
    place.InstallUnattended("game");
    ExpectArchives(place, originals, Recovery::Patched);
  }
}

// A program that only maps an archive, under a name that is not the game's:
// no host sees it, so Remove goes ahead, and the mapping refuses the cut.
// Every old header went back before the first cut, so every archive reads
// as its original; the file is named as in use, nothing is lost, and Remove
// once that program has ended gives every archive back byte for byte.
TEST(GameRunning, AMappedArchiveWhoseCutIsRefusedLeavesEveryArchiveReadingAsItsOriginal) {
  Place place;
  place.AddGame("game");
  const auto originals = Originals(place);
  place.InstallUnattended("game");
  const std::wstring system = place.PathOf("game") + L"\\data\\SYSTEM00000.pac";
  StandIn mapper(place, L"viewer.exe", {system});
  ASSERT_TRUE(mapper.ready());

  {
    driver::Program product(ProductExe(), L"", place.PathOf("game"));
    HWND window = StartedMainWindow(product);
    ASSERT_TRUE(window);
    ASSERT_TRUE(driver::Press(window, kRemove));
    ExpectBox(product, L"Файл " + system + L" занят другой программой. Закройте игру и её лаунчер и повторите.",
              window, driver::Icon::Stop);
    ExpectBox(product,
              L"Русификатор удалён не до конца, но ничего не потеряно: все архивы игры уже читаются как "
              L"оригиналы, а их бэкапы сохранены.\r\n"
              L"Закройте игру и нажмите «Удалить» ещё раз: русификатор закончит удаление.",
              window);
    ASSERT_TRUE(product.WaitForExit());
  }
  for (const std::string& path : kArchives) {
    const fixture::Bytes now = place.Game("game").Read(path);
    const fixture::Bytes& original = originals.at(path);
    EXPECT_TRUE(now.size() >= original.size() && std::equal(original.begin(), original.end(), now.begin()))
        << path << " does not read as its original";
  }

  ASSERT_TRUE(mapper.End());
  driver::Program again(ProductExe(), L"", place.PathOf("game"));
  HWND window = StartedMainWindow(again);
  ASSERT_TRUE(window);
  ASSERT_TRUE(driver::Press(window, kRemove));
  ExpectBox(again, L"Удаление успешно произведено!", window);
  ASSERT_TRUE(again.WaitForExit());
  ExpectArchives(place, originals, Recovery::Original);
  EXPECT_FALSE(place.Game("game").Exists(".\\data\\SYSTEM00000.pac.jbak"));
}

}  // namespace
