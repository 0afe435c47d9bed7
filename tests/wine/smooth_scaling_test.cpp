// The filter that scales the window's picture, on ramps made here: each
// pixel of the copy is the tent-weighted mean of the pixels around the
// place of its centre in the original, (x + 0.5) * from / to - 0.5.
#include "smooth_scaling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Top-down 32-bit pixels, blue in the lowest byte.
BITMAPINFO TopDown32(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  return info;
}

// A picture whose red grows by `step` a column to the right, whose green
// grows by `step` a row down, and whose blue is the same everywhere.
constexpr int kBlue = 100;

uint32_t RampPixel(int x, int y, int step) {
  return uint32_t(step * x) << 16 | uint32_t(step * y) << 8 | kBlue;
}

void MakeRamp(ui::Bitmap& picture, SIZE size, int step) {
  BITMAPINFO info = TopDown32(size.cx, size.cy);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(bitmap);
  auto* pixels = static_cast<uint32_t*>(bits);
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) pixels[size_t(y) * size.cx + x] = RampPixel(x, y, step);
  GdiFlush();
  picture.Adopt(bitmap);
}

struct Pixels {
  SIZE size{};
  std::vector<uint32_t> values;

  int red(int x, int y) const { return int(values[size_t(y) * size.cx + x] >> 16 & 0xFF); }
  int green(int x, int y) const { return int(values[size_t(y) * size.cx + x] >> 8 & 0xFF); }
  int blue(int x, int y) const { return int(values[size_t(y) * size.cx + x] & 0xFF); }
};

Pixels Read(const ui::Bitmap& picture) {
  BITMAP header{};
  GetObjectW(picture.handle(), sizeof header, &header);
  Pixels read;
  read.size = {header.bmWidth, header.bmHeight};
  read.values.resize(size_t(header.bmWidth) * header.bmHeight);
  BITMAPINFO info = TopDown32(header.bmWidth, header.bmHeight);
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, picture.handle(), 0, header.bmHeight, read.values.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return read;
}

Pixels Scaled(SIZE from, SIZE to, int step) {
  ui::Bitmap picture;
  MakeRamp(picture, from, step);
  ui::ScaleSmoothly(picture, to);
  return Read(picture);
}

// Pixel i of a line of `to` scaled from the line of `from` whose pixel j
// is step * j, by the definition: the tent as wide as a pixel of the
// smaller of the two around the centre's place; beyond the edges the edge
// pixels go on.
double Expected(int i, int from, int to, int step) {
  const double ratio = double(from) / to, radius = std::max(1.0, ratio);
  const double centre = (i + 0.5) * ratio - 0.5;
  double sum = 0, total = 0;
  for (int j = int(std::floor(centre - radius)); j <= int(std::ceil(centre + radius)); ++j) {
    const double weight = std::max(0.0, 1 - std::abs(j - centre) / radius);
    sum += weight * step * std::clamp(j, 0, from - 1);
    total += weight;
  }
  return sum / total;
}

// Written out: 4 pixels 0, 64, 128, 192 to 8, whose centres lie at
// -0.25, 0.25, 0.75 ... 3.25; 8 pixels 0, 32 ... 224 to 4, centres at 0.5,
// 2.5, 4.5 and 6.5, each the mean of four pixels weighted 1, 3, 3, 1.
TEST(SmoothScaling, ARampKeepsItsPlaceUpAndDown) {
  struct Case {
    int from, to, step;
    std::vector<int> line;
  };
  const Case cases[] = {
      {4, 8, 64, {0, 16, 48, 80, 112, 144, 176, 192}},
      {8, 4, 32, {20, 80, 144, 204}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    const Pixels shown = Scaled({c.from, c.from}, {c.to, c.to}, c.step);
    ASSERT_EQ(shown.size.cx, c.to);
    ASSERT_EQ(shown.size.cy, c.to);
    for (int i = 0; i < c.to; ++i) EXPECT_NEAR(Expected(i, c.from, c.to, c.step), c.line[i], 1e-9) << i;
    // Every row across and every column down is the line.
    for (int k = 0; k < c.to; ++k) {
      std::vector<int> across, down, blue;
      for (int i = 0; i < c.to; ++i) {
        across.push_back(shown.red(i, k));
        down.push_back(shown.green(k, i));
        blue.push_back(shown.blue(i, k));
      }
      EXPECT_EQ(across, c.line) << "row " << k;
      EXPECT_EQ(down, c.line) << "column " << k;
      EXPECT_EQ(blue, std::vector<int>(c.to, kBlue));
    }
  }
}

// The scales the window uses: its picture at twice the size down to 120,
// 144 and 192 DPI, and bitmap 130's size up, in both directions at once.
TEST(SmoothScaling, EveryPixelIsTheMeanAroundItsCentre) {
  struct Case {
    SIZE from, to;
    int step;
  };
  const Case cases[] = {
      {{16, 12}, {10, 15}, 15},  // 1.6 down across, 1.25 up down
      {{12, 16}, {18, 12}, 15},  // 1.5 up across, 4/3 down down
      {{20, 8}, {15, 16}, 12},
      {{7, 5}, {19, 3}, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.cx << " x " << c.from.cy << " to " << c.to.cx << " x "
                                    << c.to.cy);
    const Pixels shown = Scaled(c.from, c.to, c.step);
    ASSERT_EQ(shown.size.cx, c.to.cx);
    ASSERT_EQ(shown.size.cy, c.to.cy);
    for (int y = 0; y < c.to.cy; ++y)
      for (int x = 0; x < c.to.cx; ++x) {
        EXPECT_NEAR(shown.red(x, y), Expected(x, c.from.cx, c.to.cx, c.step), 0.501) << x << ", " << y;
        EXPECT_NEAR(shown.green(x, y), Expected(y, c.from.cy, c.to.cy, c.step), 0.501) << x << ", " << y;
        EXPECT_EQ(shown.blue(x, y), kBlue);
      }
  }
}

TEST(SmoothScaling, APictureOfTheSizeStaysPixelForPixel) {
  const Pixels shown = Scaled({5, 3}, {5, 3}, 40);
  ASSERT_EQ(shown.size.cx, 5);
  ASSERT_EQ(shown.size.cy, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(shown.values[size_t(y) * 5 + x], RampPixel(x, y, 40));
}

}  // namespace
