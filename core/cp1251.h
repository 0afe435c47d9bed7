#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Windows-1251 is the code page of every text and archive name inside the
// installer; UTF-16 and UTF-8 appear only where text meets the host.
namespace cp1251 {

// The Unicode code points of bytes 0x80..0xFF; 0 marks the one unused byte.
inline constexpr char16_t kHighHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// The code page's byte for a code point, if it has one.
constexpr std::optional<char> ByteFor(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  for (int i = 0; i < 128; ++i)
    if (kHighHalf[i] != 0 && kHighHalf[i] == c) return static_cast<char>(0x80 + i);
  return std::nullopt;
}

// One character read from UTF-8 at `at`: its code point and its bytes.
// Strict: a byte that does not begin the whole, shortest form of a code
// point (a lone continuation byte, an overlong form, a surrogate, past
// U+10FFFF, a sequence cut short or broken by another character) is
// invalid by itself, one byte long, so that the bytes after it are read
// as what they are.
struct Utf8Character {
  char32_t code;
  size_t length;
  bool valid;
};

template <typename Char>
constexpr Utf8Character ReadUtf8(std::basic_string_view<Char> text, size_t at) {
  constexpr Utf8Character kInvalid{0xFFFD, 1, false};
  const unsigned char b = static_cast<unsigned char>(text[at]);
  const size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0 || at + length > text.size()) return kInvalid;
  char32_t code = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return kInvalid;
    code = (code << 6) | (next & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kInvalid;
  return {code, length, true};
}

// A UTF-8 literal turned into Windows-1251 bytes while compiling, so that
// the texts can be written readably in the source.
template <size_t N>
struct Text {
  char bytes[N] = {};
  size_t length = 0;

  consteval Text(const char8_t (&utf8)[N]) {
    const std::u8string_view text(utf8, N - 1);
    for (size_t i = 0; i < text.size();) {
      const Utf8Character c = ReadUtf8(text, i);
      if (!c.valid) throw "not UTF-8";
      const std::optional<char> byte = ByteFor(c.code);
      if (!byte) throw "character outside Windows-1251";
      bytes[length++] = *byte;
      i += c.length;
    }
  }

  constexpr std::string_view view() const { return {bytes, length}; }
  std::string str() const { return std::string(bytes, length); }
  operator std::string_view() const { return view(); }
};

std::u16string ToUtf16(std::string_view text_1251);
std::string ToUtf8(std::string_view text_1251);
// Characters outside the code page become '?', as the host's own
// conversion does.
std::string FromUtf16(std::u16string_view text);

// The code point a UTF-16 surrogate pair stands for.
constexpr char32_t JoinSurrogates(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}
// The UTF-8 bytes of one code point, added to out.
void AppendUtf8(char32_t code, std::string& out);

// A lone U+DC80..U+DCFF, which PathToUtf16 made of a byte, becomes that
// byte again.
std::string Utf16ToUtf8(std::u16string_view text);
// Each byte that is not UTF-8 becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// A POSIX path's bytes, which need not be UTF-8, carried through UTF-16 so
// that Utf16ToUtf8 gives them back as they were: a byte that is not UTF-8
// becomes the lone surrogate U+DC00 + byte, which no UTF-8 text yields.
std::u16string PathToUtf16(std::string_view bytes);
// Bytes as a terminal may show them: UTF-8 as it is, and each byte that is
// not UTF-8 as \xHH by itself, so that the bytes beside it read as ever.
std::string Shown(std::string_view bytes);

}  // namespace cp1251
