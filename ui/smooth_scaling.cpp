/*
 * Resizes a bitmap in two passes, one per axis. Taps works out, once per axis, which source pixels
 * feed each target pixel and how strongly; ScaleSmoothly applies those lists first along the rows,
 * then down the columns. The picture takes the new bitmap only at the end, so an early return
 * leaves it as it was.
 */
#include "smooth_scaling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ui {

namespace {

struct Tap {
  int index;
  float weight;
};

// For each pixel of a line of `to` pixels, the pixels of the line of `from`
// that make it and their weights, which add up to one.
std::vector<std::vector<Tap>> Taps(int from, int to) {
  const double ratio = double(from) / to;
  // Shrinking widens the tent so that no source pixel is skipped; enlarging keeps radius 1, which
  // blends the two nearest.
  const double radius = std::max(1.0, ratio);
  std::vector<std::vector<Tap>> taps(to);
  for (int i = 0; i < to; ++i) {
    // Pixel centres lie at half steps. From 4 to 2 pixels, i = 0 gives centre 0.5 and radius 2, so
    // j runs from -1 to 2 with weights 0.25, 0.75, 0.75, 0.25; dividing by their total, 2, makes
    // them add up to one.
    const double centre = (i + 0.5) * ratio - 0.5;
    float total = 0;
    for (int j = int(std::ceil(centre - radius)); j <= int(std::floor(centre + radius)); ++j) {
      const float weight = float(1.0 - std::abs(j - centre) / radius);
      if (weight <= 0) continue;
      // Beyond the edges the edge pixels go on.
      taps[i].push_back({std::clamp(j, 0, from - 1), weight});
      total += weight;
    }
    for (Tap& tap : taps[i]) tap.weight /= total;
  }
  return taps;
}

// Top-down 32-bit pixels.
BITMAPINFO TopDown32(int width, int height) {
  // The negative height puts the top row first, so pixel (x, y) is at y * width + x.
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  return info;
}

}  // namespace

void ScaleSmoothly(Bitmap& picture, SIZE size) {
  BITMAP original{};
  if (!GetObjectW(picture.handle(), sizeof original, &original)) return;
  const int from_width = original.bmWidth, from_height = original.bmHeight;
  if (from_width == size.cx && from_height == size.cy) return;

  HDC screen = GetDC(nullptr);
  BITMAPINFO info = TopDown32(from_width, from_height);
  std::vector<uint32_t> source(size_t(from_width) * from_height);
  GetDIBits(screen, picture.handle(), 0, from_height, source.data(), &info, DIB_RGB_COLORS);

  // Across first, into three channels of floats, then down.
  const auto across = Taps(from_width, size.cx);
  const auto down = Taps(from_height, size.cy);
  // Floats keep the fractions between the passes, so rounding happens once, at the end.
  std::vector<float> rows(size_t(size.cx) * from_height * 3);
  for (int y = 0; y < from_height; ++y) {
    const uint32_t* line = &source[size_t(y) * from_width];
    for (int x = 0; x < size.cx; ++x) {
      float* out = &rows[(size_t(y) * size.cx + x) * 3];
      for (const Tap& tap : across[x]) {
        const uint32_t pixel = line[tap.index];
        for (int c = 0; c < 3; ++c) out[c] += tap.weight * float((pixel >> (8 * c)) & 0xFF);
      }
    }
  }

  BITMAPINFO scaled_info = TopDown32(size.cx, size.cy);
  void* bits = nullptr;
  HBITMAP scaled = CreateDIBSection(screen, &scaled_info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!scaled) return;
  auto* target = static_cast<uint32_t*>(bits);
  for (int y = 0; y < size.cy; ++y) {
    for (int x = 0; x < size.cx; ++x) {
      float sum[3] = {};
      for (const Tap& tap : down[y]) {
        const float* in = &rows[(size_t(tap.index) * size.cx + x) * 3];
        for (int c = 0; c < 3; ++c) sum[c] += tap.weight * in[c];
      }
      uint32_t pixel = 0;
      // Only three colour bytes are carried, so the top byte stays zero.
      for (int c = 0; c < 3; ++c)
        pixel |= uint32_t(std::clamp(std::lround(sum[c]), 0L, 255L)) << (8 * c);
      target[size_t(y) * size.cx + x] = pixel;
    }
  }
  GdiFlush();
  picture.Adopt(scaled);
}

}  // namespace ui
