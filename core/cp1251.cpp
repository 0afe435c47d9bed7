/*
 * Converts text between Windows-1251, UTF-16 and UTF-8, and carries path bytes that need not be
 * UTF-8 through UTF-16 and back. Decode is the one reader behind Utf8ToUtf16 and PathToUtf16,
 * which differ only in what a broken byte becomes. Utf16ToUtf8 undoes the mark that PathToUtf16
 * leaves, so the two must change together.
 */
#include "cp1251.h"

namespace cp1251 {

static char16_t CodePoint(unsigned char b) {
  if (b < 0x80) return b;
  char16_t c = kHighHalf[b - 0x80];
  // The table's 0 marks byte 0x98, which has no character; it reads as '?' so that no NUL enters
  // the text.
  return c ? c : u'?';
}

std::u16string ToUtf16(std::string_view text_1251) {
  std::u16string out;
  out.reserve(text_1251.size());
  for (char ch : text_1251) out.push_back(CodePoint(static_cast<unsigned char>(ch)));
  return out;
}

std::string ToUtf8(std::string_view text_1251) {
  return Utf16ToUtf8(ToUtf16(text_1251));
}

std::string FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  // Goes by UTF-16 units, so a character written as a surrogate pair becomes two '?'.
  for (char16_t c : text) out.push_back(ByteFor(c).value_or('?'));
  return out;
}

void AppendUtf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    // U+0416, for example, gives 0xC0 | 0x10 = 0xD0, then 0x80 | 0x16 = 0x96.
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A low surrogate reached here stands alone: a pair is taken whole below.
    if (c >= 0xDC80 && c <= 0xDCFF) {
      out.push_back(static_cast<char>(c - 0xDC00));
      continue;
    }
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      c = JoinSurrogates(c, text[i + 1]);
      // Steps over the low half; read again by itself, one in U+DC80..U+DCFF would come out as a
      // stray byte.
      ++i;
    }
    AppendUtf8(c, out);
  }
  return out;
}

// keep_bytes: a byte that is not UTF-8 is kept as U+DC00 + byte.
static std::u16string Decode(std::string_view text, bool keep_bytes) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const Utf8Character read = ReadUtf8(text, i);
    // ASCII bytes are always valid, so a kept byte is 0x80 or more and lands in U+DC80..U+DCFF,
    // the range Utf16ToUtf8 looks for. Without keep_bytes, read.code is already U+FFFD.
    char32_t c = read.valid || !keep_bytes ? read.code : 0xDC00 + static_cast<unsigned char>(text[i]);
    i += read.length;
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600 here: its top ten bits, 0x3D, give 0xD83D and its low ten, 0x200,
      // give 0xDE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) { return Decode(text, false); }

std::u16string PathToUtf16(std::string_view bytes) { return Decode(bytes, true); }

std::string Shown(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const Utf8Character read = ReadUtf8(bytes, i);
    if (read.valid) {
      out.append(bytes.substr(i, read.length));
    } else {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      out += {'\\', 'x', kDigits[b >> 4], kDigits[b & 0xF]};
    }
    // An invalid read has length 1, so the loop moves on past any byte.
    i += read.length;
  }
  return out;
}

}  // namespace cp1251
