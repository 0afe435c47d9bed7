/*
 * Maps an executable as data, finds one dialog resource by number and decodes its bytes into a
 * DialogTemplate. A bounds-checked cursor walks the header, the optional font and the controls in
 * stored order, so each read decides where the next begins. Running out of bytes does not stop the
 * decoding at once: it sets a flag that is never cleared, and the result is dropped at the end.
 * The caller therefore gets a whole template or nothing.
 */
#include "dialog_template.h"

#include <cstring>

namespace {

// Reads the template's little-endian fields in order, keeping the
// alignment that each part of the format asks for.
class Reader {
 public:
  Reader(const BYTE* begin, size_t size) : at_(begin), begin_(begin), end_(begin + size) {}

  bool ok() const { return ok_; }

  // Past the end it returns zero and leaves the position alone. The copy by memcpy lets a field
  // lie at any address.
  template <class T>
  T Take() {
    T value{};
    if (end_ - at_ < static_cast<ptrdiff_t>(sizeof value)) {
      ok_ = false;
      return value;
    }
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }

  // A name or a number: 0 for none, 0xFFFF and a number, or a string.
  std::wstring NameOrNumber(bool is_class) {
    // Only peeked at, since in a string this word is the first character and String must still
    // read it.
    const WORD first = Peek();
    if (first == 0) {
      Take<WORD>();
      return L"";
    }
    if (first == 0xFFFF) {
      Take<WORD>();
      const WORD number = Take<WORD>();
      if (is_class) {
        static const wchar_t* const kPredefined[] = {L"Button",    L"Edit",      L"Static",
                                                     L"ListBox",   L"ScrollBar", L"ComboBox"};
        // As a class, 0x82 gives index 2, "Static"; 0x86 falls through and gives "#134".
        if (number >= 0x80 && number <= 0x85) return kPredefined[number - 0x80];
      }
      return L"#" + std::to_wstring(number);
    }
    return String();
  }

  std::wstring String() {
    std::wstring text;
    // A failed Take returns 0, so a string without a terminator ends the loop as well.
    for (wchar_t c; ok_ && (c = static_cast<wchar_t>(Take<WORD>())) != 0;) text += c;
    return text;
  }

  void Skip(size_t bytes) {
    if (static_cast<size_t>(end_ - at_) < bytes) ok_ = false;
    else at_ += bytes;
  }

  // Counted from the start of the resource: at offset 30 it skips 2 bytes, at 32 none.
  void AlignToDword() { Skip((4 - (at_ - begin_) % 4) % 4); }

 private:
  // Restores the position but not ok_, so peeking past the end still spoils the template.
  WORD Peek() {
    const BYTE* here = at_;
    const WORD value = Take<WORD>();
    at_ = here;
    return value;
  }

  const BYTE* at_;
  const BYTE* begin_;
  const BYTE* end_;
  bool ok_ = true;
};

}  // namespace

std::optional<DialogTemplate> LoadDialogTemplate(const std::wstring& exe, int number) {
  HMODULE image = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!image) return std::nullopt;
  std::optional<DialogTemplate> result;
  if (HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(number), MAKEINTRESOURCEW(5))) {
    Reader in(static_cast<const BYTE*>(LockResource(LoadResource(image, found))),
              SizeofResource(image, found));
    DialogTemplate read;
    const WORD version = in.Take<WORD>();
    const WORD signature = in.Take<WORD>();
    in.Take<DWORD>();  // help id
    read.ex_style = in.Take<DWORD>();
    read.style = in.Take<DWORD>();
    const WORD count = in.Take<WORD>();
    read.x = in.Take<short>();
    read.y = in.Take<short>();
    read.cx = in.Take<short>();
    read.cy = in.Take<short>();
    read.menu = in.NameOrNumber(false);
    read.class_name = in.NameOrNumber(false);
    read.caption = in.String();
    // The font fields are stored only under this style; reading them without it would eat into the
    // controls.
    if (read.style & DS_SETFONT) {
      read.point_size = in.Take<WORD>();
      read.weight = in.Take<WORD>();
      read.italic = in.Take<BYTE>();
      read.char_set = in.Take<BYTE>();
      read.face = in.String();
    }
    // The count comes from the resource, so ok() stops a truncated one from adding empty items up
    // to that count.
    for (WORD i = 0; i < count && in.ok(); ++i) {
      in.AlignToDword();
      DialogItem item;
      in.Take<DWORD>();  // help id
      item.ex_style = in.Take<DWORD>();
      item.style = in.Take<DWORD>();
      item.x = in.Take<short>();
      item.y = in.Take<short>();
      item.cx = in.Take<short>();
      item.cy = in.Take<short>();
      item.id = in.Take<int>();
      item.class_name = in.NameOrNumber(true);
      item.text = in.NameOrNumber(false);
      // Creation data follows each control: a length in bytes, then the bytes.
      in.Skip(in.Take<WORD>());
      read.items.push_back(item);
    }
    if (version == 1 && signature == 0xFFFF && in.ok()) result = read;
  }
  // Only now, as the reader points into the image; result holds copies.
  FreeLibrary(image);
  return result;
}
