#pragma once

#include "win32_api.h"

// Owners of GDI objects: each releases what it holds when it goes.
namespace ui {

class Font {
 public:
  Font() = default;
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  // The font moves on; what the target held is deleted.
  Font& operator=(Font&& other) noexcept;
  ~Font() { Delete(); }

  void CreateIndirect(const LOGFONTW& description);
  void Delete();

  HFONT handle() const { return font_; }

 private:
  HFONT font_ = nullptr;
};

class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  ~Bitmap() { Delete(); }

  // A bitmap resource of the program's own image.
  void Load(int number);
  // Takes `bitmap` over, in place of what it held.
  void Adopt(HBITMAP bitmap);
  void Delete();

  HBITMAP handle() const { return bitmap_; }

 private:
  HBITMAP bitmap_ = nullptr;
};

class Brush {
 public:
  explicit Brush(COLORREF colour) : brush_(CreateSolidBrush(colour)) {}
  Brush(const Brush&) = delete;
  Brush& operator=(const Brush&) = delete;
  ~Brush() { DeleteObject(brush_); }

  HBRUSH handle() const { return brush_; }

 private:
  HBRUSH brush_;
};

// A memory device context. The objects selected into it are put back out
// before it is deleted, so that their owners can delete them afterwards.
class MemoryDC {
 public:
  MemoryDC() = default;
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  ~MemoryDC() { Delete(); }

  void CreateCompatible(HDC like);
  void Select(const Bitmap& bitmap);
  void Select(const Font& font);
  void Delete();

  HDC handle() const { return dc_; }

 private:
  HDC dc_ = nullptr;
  HGDIOBJ first_bitmap_ = nullptr;
  HGDIOBJ first_font_ = nullptr;
};

}  // namespace ui
