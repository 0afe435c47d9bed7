// The credits window, opened by the main window's Authors command (its
// button is hidden, so the command is sent as the button would send it).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "dialog_template.h"
#include "window_test_support.h"

namespace {

constexpr int kAuthorsCommand = 5;

TEST(CreditsTemplate, IsAPictureFrameWithoutControls) {
  const std::optional<DialogTemplate> dialog = LoadDialogTemplate(ProductExe(), 132);
  ASSERT_TRUE(dialog);
  // Equality rather than a mask, so an added style such as WS_CAPTION fails here too. DS_SETFONT
  // also matters to the checks below: without it the reader leaves the point size, weight and face
  // at their empty defaults.
  EXPECT_EQ(dialog->style, DWORD(DS_SETFONT | DS_FIXEDSYS | WS_POPUP | WS_BORDER | WS_SYSMENU));
  EXPECT_EQ(dialog->ex_style, 0u);
  EXPECT_EQ(dialog->caption, L"");
  EXPECT_EQ(dialog->menu, L"");
  EXPECT_EQ(dialog->class_name, L"");
  EXPECT_EQ(dialog->point_size, 8);
  EXPECT_EQ(dialog->weight, 400);
  EXPECT_EQ(dialog->face, L"MS Shell Dlg");
  // These are dialog units, not pixels; the window tests below check the pixel size on its own.
  EXPECT_EQ(std::vector<short>({dialog->x, dialog->y, dialog->cx, dialog->cy}),
            std::vector<short>({0, 0, 328, 281}));
  EXPECT_TRUE(dialog->items.empty());
}

// The main window, started in a game folder, that opens the credits.
class Credits {
 public:
  // The order matters: the files are listed once the game is in place but before the program
  // starts, so Exit can tell whether the run added, removed or changed anything.
  Credits() {
    place_.AddGame("game");
    before_ = place_.Files();
    product_.emplace(ProductExe(), L"", place_.PathOf("game"));
    main_ = StartedMainWindow(*product_);
  }

  HWND main() const { return main_; }

  // Each call opens a new window and expects the main window to be back, so a test that calls it
  // again first waits for Closed.
  HWND Open() const {
    driver::Command(main_, kAuthorsCommand);
    return product_->WaitForCredits();
  }

  // The credits window is gone and the main window is back.
  bool Closed(HWND credits) const {
    // All three conditions must hold at once. The program runs in its own process, so there may be
    // a moment when the credits are destroyed and the main window is not yet shown or enabled.
    return driver::WaitUntil([&] {
      return !IsWindow(credits) && IsWindowVisible(main_) && IsWindowEnabled(main_);
    });
  }

  // Call it after Closed, since the main window is disabled while the credits are open. A failed
  // ASSERT here leaves only this method, not the test that called it.
  void Exit() const {
    driver::CloseBox(main_);
    ASSERT_TRUE(product_->WaitForExit());
    EXPECT_EQ(place_.Files(), before_);
  }

 private:
  // Members are destroyed in reverse order, so product_ goes before the place_ whose folder it
  // runs in.
  Place place_;
  FileTree before_;
  std::optional<driver::Program> product_;
  HWND main_ = nullptr;
};

void ExpectCentredInTheWorkArea(HWND window) {
  RECT frame;
  GetWindowRect(window, &frame);
  const RECT work = driver::WorkArea();
  // The sum of two opposite edges is twice the centre, so a difference of 1 is half a pixel. A
  // 500-pixel window in a work area from 0 to 1921 can sit at 710 to 1210: 1920 against 1921.
  EXPECT_NEAR(frame.left + frame.right, work.left + work.right, 1);
  EXPECT_NEAR(frame.top + frame.bottom, work.top + work.bottom, 1);
}

TEST(CreditsWindow, ShowsThePictureOverTheHiddenMainWindow) {
  Credits run;
  ASSERT_TRUE(run.main());
  HWND credits = run.Open();
  ASSERT_TRUE(credits);
  EXPECT_FALSE(IsWindowVisible(run.main()));
  EXPECT_FALSE(IsWindowEnabled(run.main()));
  EXPECT_EQ(GetWindow(credits, GW_OWNER), run.main());
  EXPECT_TRUE(GetWindowLongW(credits, GWL_EXSTYLE) & WS_EX_TOPMOST);
  const SIZE outer = driver::OuterSize(credits);
  EXPECT_EQ(outer.cx, 500);
  EXPECT_EQ(outer.cy, 464);
  ExpectCentredInTheWorkArea(credits);
  // The border takes the picture's last columns and rows.
  const SIZE client = driver::ClientSize(credits);
  const RECT all{0, 0, client.cx, client.cy};
  // Polled, because the window can exist before it has painted.
  EXPECT_TRUE(driver::WaitUntil(
      [&] { return driver::ClientPixels(credits, all) == PicturePixels(131, all); }));

  driver::Key(credits, VK_ESCAPE);
  EXPECT_TRUE(run.Closed(credits));
  run.Exit();
}

// Each row opens the window afresh in the same run.
TEST(CreditsWindow, ClosesFromItsCornerAndKeysAndMovesFromAnywhereElse) {
  enum Then { Closes, Moves };
  struct Case {
    const char* name;
    std::function<void(HWND)> act;
    Then then;
  };
  // The inner lambda copies x and y, because it is called long after press has returned.
  auto press = [](LONG x, LONG y) { return [=](HWND credits) { driver::MouseDown(credits, {x, y}); }; };
  // The four presses fix the edges of the closing corner: column 451 is its first and row 19 its
  // last. One pixel further left or down starts a move instead.
  const Case cases[] = {
      {"press at (451, 0)", press(451, 0), Closes},
      {"press at (451, 19)", press(451, 19), Closes},
      {"press at (450, 0)", press(450, 0), Moves},
      {"press at (451, 20)", press(451, 20), Moves},
      {"Escape", [](HWND credits) { driver::Key(credits, VK_ESCAPE); }, Closes},
      {"Enter", [](HWND credits) { driver::Key(credits, VK_RETURN); }, Closes},
      {"the close command", [](HWND credits) { driver::CloseBox(credits); }, Closes},
  };
  Credits run;
  ASSERT_TRUE(run.main());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND credits = run.Open();
    ASSERT_TRUE(credits);
    ExpectCentredInTheWorkArea(credits);
    c.act(credits);
    if (c.then == Moves) {
      EXPECT_TRUE(driver::WaitUntil([&] { return driver::InMoveLoop(credits); }));
      // The move loop lasts until the button is released. Escape sent during it would cancel the
      // move instead of closing the window, hence the wait before the key.
      driver::MouseUp(credits, {0, 0});
      EXPECT_TRUE(driver::WaitUntil([&] { return !driver::InMoveLoop(credits); }));
      EXPECT_TRUE(IsWindowVisible(credits));
      driver::Key(credits, VK_ESCAPE);
    }
    EXPECT_TRUE(run.Closed(credits));
  }
  run.Exit();
}

TEST(CreditsWindow, DraggingMovesIt) {
  Credits run;
  ASSERT_TRUE(run.main());
  HWND credits = run.Open();
  ASSERT_TRUE(credits);
  RECT frame;
  GetWindowRect(credits, &frame);
  EXPECT_TRUE(driver::Drag(credits, {frame.left + 200, frame.top + 200}, {-40, 25}));
  EXPECT_TRUE(IsWindowVisible(credits));
  driver::Key(credits, VK_ESCAPE);
  EXPECT_TRUE(run.Closed(credits));
  run.Exit();
}

TEST(CreditsWindow, KeepsItsPixelSizeAtEveryDpi) {
  for (DWORD dpi : {120, 144, 192}) {
    SCOPED_TRACE(dpi);
    // Set before the program starts and, being declared first, undone only after run is destroyed.
    SystemDpi system(dpi);
    Credits run;
    ASSERT_TRUE(run.main());
    HWND credits = run.Open();
    ASSERT_TRUE(credits);
    const SIZE outer = driver::OuterSize(credits);
    EXPECT_EQ(outer.cx, 500);
    EXPECT_EQ(outer.cy, 464);
    // The corner must not scale either. At 120 DPI a scaled edge would lie near 451 * 1.25 = 564,
    // outside the 500-pixel window, and the press at 451 below would move the window instead of
    // closing it.
    driver::MouseDown(credits, {450, 19});
    EXPECT_TRUE(driver::WaitUntil([&] { return driver::InMoveLoop(credits); }));
    driver::MouseUp(credits, {0, 0});
    EXPECT_TRUE(driver::WaitUntil([&] { return !driver::InMoveLoop(credits); }));
    driver::MouseDown(credits, {451, 19});
    EXPECT_TRUE(run.Closed(credits));
    run.Exit();
  }
}

}  // namespace
