/*
 * Creates, replaces and releases GDI objects, a null handle meaning that nothing is held. Taking a
 * new object deletes the old one first. A memory context must therefore let go of a bitmap or font
 * before its owner replaces it.
 */
#include "gdi.h"

namespace ui {

void Font::CreateIndirect(const LOGFONTW& description) {
  Delete();
  font_ = CreateFontIndirectW(&description);
}

Font& Font::operator=(Font&& other) noexcept {
  // Without this test, moving a font onto itself would delete it and leave null.
  if (this != &other) {
    Delete();
    font_ = other.font_;
    other.font_ = nullptr;
  }
  return *this;
}

void Font::Delete() {
  if (font_) DeleteObject(font_);
  font_ = nullptr;
}

void Bitmap::Load(int number) {
  Delete();
  bitmap_ = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(number));
}

void Bitmap::Adopt(HBITMAP bitmap) {
  Delete();
  bitmap_ = bitmap;
}

void Bitmap::Delete() {
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
}

void MemoryDC::CreateCompatible(HDC like) {
  Delete();
  dc_ = CreateCompatibleDC(like);
}

void MemoryDC::Select(const Bitmap& bitmap) {
  HGDIOBJ previous = SelectObject(dc_, bitmap.handle());
  // Only the first selection returns the context's original bitmap; later ones return the bitmap
  // selected before.
  if (!first_bitmap_) first_bitmap_ = previous;
}

void MemoryDC::Select(const Font& font) {
  HGDIOBJ previous = SelectObject(dc_, font.handle());
  if (!first_font_) first_font_ = previous;
}

void MemoryDC::Delete() {
  if (!dc_) return;
  if (first_bitmap_) SelectObject(dc_, first_bitmap_);
  if (first_font_) SelectObject(dc_, first_font_);
  DeleteDC(dc_);
  dc_ = nullptr;
  first_bitmap_ = first_font_ = nullptr;
}

}  // namespace ui
