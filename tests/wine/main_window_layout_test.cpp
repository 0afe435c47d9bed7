// How the main window of the real executable looks at each DPI, with
// Wine's own shell dialog font and with one of Windows' metrics: read back
// from the window's rectangles and the pixels on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "window_test_support.h"

namespace {

constexpr int kInstall = 1, kExit = 2, kRemove = 3, kBrowse = 4, kAuthors = 5, kPath = 1000,
              kSeparator = -1;

// Where the controls stand at 96 DPI with Windows' 8-point shell font: the
// template's dialog units at 6 x 13 pixels to 4 x 8 units.
struct Placed {
  int id;
  RECT at96;
};
const Placed kControls[] = {
    {kInstall, {11, 164, 86, 187}},   {kExit, {285, 164, 360, 187}},
    {kRemove, {93, 164, 168, 187}},   {kPath, {11, 137, 334, 158}},
    {kBrowse, {335, 137, 361, 158}},  {kSeparator, {11, 161, 361, 163}},
    {kAuthors, {176, 164, 251, 187}},
};
const int kShown[] = {kInstall, kExit, kRemove, kPath, kBrowse};
const RECT kCaptionAt96{12, 122, 200, 142};
// The colour at the foot of the picture, beyond which an enlarged window
// goes on.
constexpr uint32_t kGround = 0x211945;

enum class Fonts { Wine, Windows };

const char* Name(Fonts fonts) { return fonts == Fonts::Wine ? "Wine's fonts" : "Windows' metrics"; }

// The font set-up for the programs started while the object lives.
class FontSetup {
 public:
  explicit FontSetup(Fonts fonts) {
    if (fonts == Fonts::Windows) windows_.emplace();
  }

 private:
  std::optional<WindowsDialogFont> windows_;
};

// The product started in the game folder, with its main window at hand;
// closed by its close box.
class Session {
 public:
  explicit Session(const Place& place)
      : product_(ProductExe(), L"", place.PathOf("game")), window_(StartedMainWindow(product_)) {}

  const driver::Program& product() const { return product_; }
  HWND window() const { return window_; }
  void Close() const {
    driver::CloseBox(window_);
    EXPECT_TRUE(product_.WaitForExit());
  }

 private:
  driver::Program product_;
  HWND window_;
};

double Scale(UINT dpi) { return dpi / 96.0; }

// Where a place at 96 DPI shows at `dpi`: the nearest pixel, halves away
// from zero. Each edge of a rectangle is such a place, so that a control's
// right edge at 144 DPI is 1.5 times its right edge at 96, whatever its
// left edge and width round to.
LONG At(LONG pixels, UINT dpi) { return LONG(std::lround(pixels * Scale(dpi))); }

RECT ControlRect(HWND dialog, int id) {
  RECT rect{};
  GetWindowRect(GetDlgItem(dialog, id), &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

bool Inside(const RECT& rect, int x, int y) {
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

int Brightness(uint32_t pixel) {
  return int((pixel >> 16) & 0xFF) + int((pixel >> 8) & 0xFF) + int(pixel & 0xFF);
}

// A picture of the product's resources, whole.
struct Picture {
  int width, height;
  std::vector<uint32_t> pixels;

  Picture(int number, int w, int h)
      : width(w), height(h), pixels(PicturePixels(number, {0, 0, w, h})) {}
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Where a pixel shown at (x, y) of a client area `shown_width` wide can
// have come from. Scaled smoothly, each of its channels lies between the
// least and the greatest of the pixels around its place in the picture,
// give or take rounding; a copy of one of them, as the nearest pixel would
// be, is no mean. Shown at the picture's own size, it must be that pixel.
enum class Origin { Copied, Blended, Foreign };

Origin OriginOf(const Picture& picture, int shown_width, int shown_height, int x, int y,
                uint32_t shown) {
  const double kx = double(picture.width) / shown_width, ky = double(picture.height) / shown_height;
  if (kx == 1 && ky == 1) return shown == picture.at(x, y) ? Origin::Copied : Origin::Foreign;
  auto span = [](int i, double k, int size) {
    const double centre = (i + 0.5) * k - 0.5, radius = std::max(1.0, k);
    return std::pair(std::max(0, int(std::floor(centre - radius))),
                     std::min(size - 1, int(std::ceil(centre + radius))));
  };
  const auto [x0, x1] = span(x, kx, picture.width);
  const auto [y0, y1] = span(y, ky, picture.height);
  bool copied = false;
  for (int sy = y0; sy <= y1; ++sy)
    for (int sx = x0; sx <= x1; ++sx) copied = copied || picture.at(sx, sy) == shown;
  if (copied) return Origin::Copied;
  for (int c = 0; c < 3; ++c) {
    int least = 255, greatest = 0;
    for (int sy = y0; sy <= y1; ++sy)
      for (int sx = x0; sx <= x1; ++sx) {
        const int value = (picture.at(sx, sy) >> (8 * c)) & 0xFF;
        least = std::min(least, value);
        greatest = std::max(greatest, value);
      }
    const int value = (shown >> (8 * c)) & 0xFF;
    if (value < least - 2 || value > greatest + 2) return Origin::Foreign;
  }
  return Origin::Blended;
}

// Bitmap 130 at 96 DPI; above, the drawing at twice the size.
Picture PictureFor(UINT dpi) { return dpi > 96 ? Picture(136, 742, 396) : Picture(130, 371, 198); }

// The client pixels outside the controls and the caption.
struct Look {
  int compared = 0;
  int blended = 0;
  int unexplained = 0;  // not from the picture
  POINT first{-1, -1};
  uint32_t first_pixel = 0;
};

Look Compare(HWND window, UINT dpi, const std::vector<uint32_t>& shown, SIZE client) {
  const Picture picture = PictureFor(dpi);
  std::vector<RECT> controls;
  for (int id : kShown) controls.push_back(ControlRect(window, id));
  const RECT caption{LONG(std::lround(kCaptionAt96.left * Scale(dpi))),
                     LONG(std::lround(kCaptionAt96.top * Scale(dpi))),
                     LONG(std::lround(kCaptionAt96.right * Scale(dpi))),
                     LONG(std::lround(kCaptionAt96.bottom * Scale(dpi)))};
  Look look;
  for (int y = 0; y < client.cy; ++y)
    for (int x = 0; x < client.cx; ++x) {
      if (Inside(caption, x, y)) continue;
      if (std::any_of(controls.begin(), controls.end(),
                      [&](const RECT& r) { return Inside(r, x, y); }))
        continue;
      const uint32_t pixel = shown[size_t(y) * client.cx + x];
      ++look.compared;
      const Origin origin = OriginOf(picture, client.cx, client.cy, x, y, pixel);
      if (origin == Origin::Blended) ++look.blended;
      if (origin != Origin::Foreign) continue;
      if (look.unexplained++ == 0) {
        look.first = {x, y};
        look.first_pixel = pixel;
      }
    }
  return look;
}

// The caption's dark strokes (the panel under them is far brighter) from
// a little above the caption's top down to the path box.
struct Caption {
  int dark = 0;
  int top = -1, bottom = -1, left = -1;  // rows and first column with dark pixels
};

Caption ReadCaption(HWND window, UINT dpi) {
  const RECT path = ControlRect(window, kPath);
  const RECT area{LONG(kCaptionAt96.left * Scale(dpi)), LONG(kCaptionAt96.top * Scale(dpi)) - 4,
                  LONG(kCaptionAt96.right * Scale(dpi)), path.top};
  Caption caption;
  if (IsRectEmpty(&area)) return caption;  // the box stands over it all
  const std::vector<uint32_t> shown = driver::ClientPixels(window, area);
  const int width = area.right - area.left;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (Brightness(shown[i]) >= 400) continue;
    const int x = area.left + int(i % width), y = area.top + int(i / width);
    ++caption.dark;
    if (caption.top < 0) caption.top = y;
    caption.bottom = y;
    if (caption.left < 0 || x < caption.left) caption.left = x;
  }
  return caption;
}

// The window is the picture at the DPI's scale, the controls stand where
// they stand at 96 DPI, scaled alike to the pixel, every other pixel comes
// from the picture, and the caption reads right above the path box.
void ExpectLaidOut(HWND window, UINT dpi) {
  const double scale = Scale(dpi);
  const SIZE client = driver::ClientSize(window);
  EXPECT_EQ(client.cx, At(371, dpi));
  EXPECT_EQ(client.cy, At(198, dpi));
  for (const Placed& control : kControls) {
    SCOPED_TRACE(control.id);
    const RECT rect = ControlRect(window, control.id);
    EXPECT_EQ(rect.left, At(control.at96.left, dpi));
    EXPECT_EQ(rect.top, At(control.at96.top, dpi));
    EXPECT_EQ(rect.right, At(control.at96.right, dpi));
    EXPECT_EQ(rect.bottom, At(control.at96.bottom, dpi));
  }

  // Painted once the window is up: polls until everything is explained.
  const RECT all{0, 0, client.cx, client.cy};
  Look look;
  driver::WaitUntil(
      [&] {
        look = Compare(window, dpi, driver::ClientPixels(window, all), client);
        return look.unexplained == 0;
      },
      5000);
  EXPECT_EQ(look.unexplained, 0) << "first at (" << look.first.x << ", " << look.first.y
                                 << "): " << std::hex << look.first_pixel;
  // Scaled smoothly, not pixel by pixel: a fair share of the pixels mix
  // their neighbours (a quarter of them at 120 and 144 DPI, where the
  // nearest pixel would leave next to none).
  if (dpi % 96 != 0) EXPECT_GT(look.blended, look.compared / 7) << look.compared;

  const Caption caption = ReadCaption(window, dpi);
  const RECT path = ControlRect(window, kPath);
  // 14 letters of an 11-pixel font, scaled: over a hundred dark pixels at
  // 96 DPI, as tall as the font's letters, ending a few pixels above the
  // box and starting at the caption's left edge.
  EXPECT_GT(caption.dark, 80 * scale * scale);
  EXPECT_GE(caption.top, std::lround(kCaptionAt96.top * scale));
  EXPECT_GE(caption.bottom - caption.top + 1, 8 * scale);
  EXPECT_GE(path.top - caption.bottom, 1);
  EXPECT_LE(path.top - caption.bottom, 8 * scale);
  EXPECT_NEAR(caption.left, kCaptionAt96.left * scale, 3 * scale);
}

// Size and depth of a bitmap resource of the product, as stored.
BITMAP StoredBitmap(int number) {
  BITMAP header{};
  HMODULE image = LoadLibraryExW(ProductExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HANDLE picture =
      LoadImageW(image, MAKEINTRESOURCEW(number), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  if (picture) GetObjectW(picture, sizeof header, &header);
  DeleteObject(picture);
  FreeLibrary(image);
  return header;
}

// Bitmap 130 stays as it was; 136 is the same drawing at twice the size:
// its blocks of 2 x 2 pixels average to bitmap 130 but for the finer edges
// of its text and stars.
TEST(MainWindowLayout, TheLargerPictureIsBitmap130AtTwiceTheSize) {
  for (auto [number, width, height] : {std::tuple{130, 371, 198}, std::tuple{136, 742, 396}}) {
    const BITMAP stored = StoredBitmap(number);
    EXPECT_EQ(stored.bmWidth, width) << number;
    EXPECT_EQ(stored.bmHeight, height) << number;
    EXPECT_EQ(stored.bmBitsPixel, 24) << number;
  }
  const Picture small(130, 371, 198), large(136, 742, 396);
  long total = 0;
  int far_off = 0;
  for (int y = 0; y < small.height; ++y)
    for (int x = 0; x < small.width; ++x) {
      int worst = 0;
      for (int c = 0; c < 3; ++c) {
        auto channel = [c](uint32_t pixel) { return int((pixel >> (8 * c)) & 0xFF); };
        const int mean =
            (channel(large.at(2 * x, 2 * y)) + channel(large.at(2 * x + 1, 2 * y)) +
             channel(large.at(2 * x, 2 * y + 1)) + channel(large.at(2 * x + 1, 2 * y + 1)) + 2) /
            4;
        const int difference = std::abs(mean - channel(small.at(x, y)));
        total += difference;
        worst = std::max(worst, difference);
      }
      if (worst > 25) ++far_off;
    }
  const int pixels = small.width * small.height;
  EXPECT_LT(double(total) / (3 * pixels), 8.0);
  EXPECT_LT(far_off, pixels * 8 / 100);
}

const UINT kDpis[] = {96, 120, 144, 192};

TEST(MainWindowLayout, IsThePictureAtEveryDpiWithEitherFont) {
  Place place;
  place.AddGame("game");
  for (Fonts fonts : {Fonts::Windows, Fonts::Wine})
    for (UINT dpi : kDpis) {
      SCOPED_TRACE(std::string(Name(fonts)) + ", " + std::to_string(dpi) + " DPI");
      FontSetup setup(fonts);
      SystemDpi system(dpi);
      Session session(place);
      ASSERT_TRUE(session.window());
      ExpectLaidOut(session.window(), dpi);
      session.Close();
    }
}

// The sizing border moves no control; the window goes on in the ground's
// colour beyond the picture.
TEST(MainWindowLayout, AnEnlargedWindowShowsTheGroundBeyondThePicture) {
  Place place;
  place.AddGame("game");
  for (UINT dpi : {96u, 144u}) {
    SCOPED_TRACE(dpi);
    SystemDpi system(dpi);
    Session session(place);
    HWND window = session.window();
    ASSERT_TRUE(window);
    const SIZE before = driver::ClientSize(window);
    std::vector<RECT> controls;
    for (const Placed& control : kControls) controls.push_back(ControlRect(window, control.id));

    const SIZE outer = driver::OuterSize(window);
    const int more_x = 50, more_y = 40;
    SetWindowPos(window, nullptr, 0, 0, outer.cx + more_x, outer.cy + more_y,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(
        driver::WaitUntil([&] { return driver::ClientSize(window).cx == before.cx + more_x; }));
    const SIZE after = driver::ClientSize(window);
    for (size_t i = 0; i < std::size(kControls); ++i) {
      const RECT now = ControlRect(window, kControls[i].id);
      EXPECT_TRUE(EqualRect(&now, &controls[i])) << kControls[i].id;
    }
    const RECT right{before.cx, 0, after.cx, after.cy};
    const RECT below{0, before.cy, after.cx, after.cy};
    auto ground = [&](const RECT& area) {
      const std::vector<uint32_t> pixels = driver::ClientPixels(window, area);
      return std::all_of(pixels.begin(), pixels.end(),
                         [](uint32_t pixel) { return pixel == kGround; });
    };
    EXPECT_TRUE(driver::WaitUntil([&] { return ground(right) && ground(below); }, 5000));
    // The picture itself is still there.
    const Look look =
        Compare(window, dpi, driver::ClientPixels(window, {0, 0, before.cx, before.cy}), before);
    EXPECT_EQ(look.unexplained, 0);
    session.Close();
  }
}

// How many rows of the button's face hold dark pixels: the height of its
// text.
int TextHeight(HWND window, int id) {
  RECT face = ControlRect(window, id);
  InflateRect(&face, -4, -4);
  if (IsRectEmpty(&face)) return 0;
  const std::vector<uint32_t> pixels = driver::ClientPixels(window, face);
  const int width = face.right - face.left;
  int top = -1, bottom = -1;
  for (size_t i = 0; i < pixels.size(); ++i)
    if (Brightness(pixels[i]) < 200) {
      const int row = int(i / width);
      if (top < 0) top = row;
      bottom = row;
    }
  return top < 0 ? 0 : bottom - top + 1;
}

// Moved to a monitor of another DPI, the window takes the place the system
// suggests and lays itself out for that DPI, its controls' text included.
// The system's message is sent by hand: one monitor here has one DPI.
TEST(MainWindowLayout, LaysItselfOutAgainOnAMonitorOfAnotherDpi) {
  Place place;
  place.AddGame("game");
  for (Fonts fonts : {Fonts::Windows, Fonts::Wine}) {
    SCOPED_TRACE(Name(fonts));
    FontSetup setup(fonts);
    Session session(place);
    HWND window = session.window();
    ASSERT_TRUE(window);
    ExpectLaidOut(window, 96);
    // The buttons paint in their own time, after the picture.
    int text_before = 0;
    driver::WaitUntil([&] { return (text_before = TextHeight(window, kExit)) > 0; }, 5000);

    RECT frame;
    GetWindowRect(window, &frame);
    const RECT suggested{frame.left + 20, frame.top + 10,
                         frame.left + 20 + (frame.right - frame.left) * 3 / 2,
                         frame.top + 10 + (frame.bottom - frame.top) * 3 / 2};
    // The rectangle travels in the product's memory, as the system's would.
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, session.product().process_id());
    ASSERT_TRUE(process);
    void* there = VirtualAllocEx(process, nullptr, sizeof suggested, MEM_COMMIT, PAGE_READWRITE);
    ASSERT_TRUE(there);
    ASSERT_TRUE(WriteProcessMemory(process, there, &suggested, sizeof suggested, nullptr));
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(there));
    VirtualFreeEx(process, there, 0, MEM_RELEASE);
    CloseHandle(process);

    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.left, suggested.left);
    EXPECT_EQ(frame.top, suggested.top);
    ExpectLaidOut(window, 144);
    // The buttons repaint in their own time.
    auto text_scaled = [&] { return std::abs(TextHeight(window, kExit) - text_before * 1.5) <= 2; };
    driver::WaitUntil(text_scaled, 5000);
    EXPECT_NEAR(TextHeight(window, kExit), text_before * 1.5, 2.0);
    session.Close();
  }
}

// Every control's font has the letters of its label, and those of a game
// folder named in Russian, whatever the system's language: East Asian
// systems map the template's shell dialog font to faces without Cyrillic,
// which draw the labels as boxes. The font grows with the DPI.
TEST(MainWindowFonts, EveryControlHasTheLettersOfItsLabel) {
  Place place;
  place.AddGame("game");
  const std::pair<int, const wchar_t*> labels[] = {
      {kInstall, L"Установить"}, {kRemove, L"Удалить"},
      {kExit, L"Выход"},         {kBrowse, L"..."},
      {kAuthors, L"Авторы"},     {kPath, L"C:\\Игры\\Велмория, ёжик: ЁЖЪЫЭЮЯ"},
  };
  const LabelPictures pictures;
  for (Fonts fonts : {Fonts::Windows, Fonts::Wine}) {
    LONG height_at_96 = 0;
    for (UINT dpi : {96u, 144u}) {
      SCOPED_TRACE(std::string(Name(fonts)) + ", " + std::to_string(dpi) + " DPI");
      FontSetup setup(fonts);
      SystemDpi system(dpi);
      Session session(place);
      ASSERT_TRUE(session.window());
      LabelProbe probe{};
      probe.dialog = session.window();
      for (auto [id, text] : labels) {
        LabelFont& label = probe.labels[probe.count++];
        label.id = id;
        wcscpy(label.text, text);
      }
      ASSERT_TRUE(ProbeInside(session.product(), probe));
      for (int i = 0; i < probe.count; ++i) {
        const LabelFont& label = probe.labels[i];
        SCOPED_TRACE(label.id);
        EXPECT_EQ(label.missing, 0) << testing::PrintToString(std::wstring(label.face));
        EXPECT_EQ(label.char_set, RUSSIAN_CHARSET) << testing::PrintToString(std::wstring(label.face));
        // The rich edit control keeps the height in twips.
        EXPECT_NEAR(label.height, probe.labels[0].height, label.id == kPath ? 1 : 0);
      }
      if (dpi == 96) height_at_96 = probe.labels[0].height;
      else EXPECT_NEAR(probe.labels[0].height, height_at_96 * 1.5, 1.0);

      // For a second reading, by text recognition, of what the screen shows:
      // the buttons' faces inside their borders, and the picture's caption.
      const std::string look = std::string(fonts == Fonts::Wine ? "wine" : "windows") + "-" +
                               std::to_string(dpi) + "dpi-";
      for (auto [id, text] : {std::pair{kInstall, L"Установить"}, {kRemove, L"Удалить"},
                              {kExit, L"Выход"}}) {
        RECT face = ControlRect(session.window(), id);
        InflateRect(&face, -int(3 * Scale(dpi)), -int(3 * Scale(dpi)));
        pictures.Keep(look + std::to_string(id), session.window(), face, text);
      }
      const RECT path = ControlRect(session.window(), kPath);
      const RECT caption{LONG(kCaptionAt96.left * Scale(dpi)), LONG(kCaptionAt96.top * Scale(dpi)),
                         LONG(kCaptionAt96.right * Scale(dpi)), path.top};
      pictures.Keep(look + "caption", session.window(), caption, L"Папка с игрой:");
      session.Close();
    }
  }
}

}  // namespace
