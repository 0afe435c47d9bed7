#pragma once

#include "gdi.h"
#include "win32_api.h"

namespace ui {

// Replaces the picture by a copy at `size` in which each pixel is a
// weighted mean of the pixels around its place in the original (a tent
// filter as wide as a pixel of the smaller of the two), so that edges and
// text stay smooth at any scale. A picture of that size already stays as
// it is, pixel for pixel.
void ScaleSmoothly(Bitmap& picture, SIZE size);

}  // namespace ui
