#include "set_packer.h"

#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>

#include "cp1251.h"
#include "le.h"
#include "pack_archive.h"
#include "patch_set.h"

namespace {

// The set is an embedded resource addressed with 32-bit numbers.
constexpr uint64_t kMaxSetSize = 0xFFFFFFFFu;

constexpr std::string_view kFields =
    "нужны три поля через табуляцию, TARGET<TAB>NAME<TAB>SOURCE, и ни одно не пустое";

// One character of a line: its code point and where its bytes start.
struct Character {
  char32_t code;
  size_t offset;
  size_t length;
};

// The line's characters, or the offset of the first byte that is not UTF-8.
struct Decoded {
  // When bad_byte is set, this holds the characters before it, which is what ColumnOf needs to
  // place the bad byte.
  std::vector<Character> characters;
  std::optional<size_t> bad_byte;
};

// Up to the first byte that is not UTF-8 by the strict rule.
Decoded DecodeUtf8(std::string_view text) {
  Decoded decoded;
  for (size_t i = 0; i < text.size();) {
    const cp1251::Utf8Character c = cp1251::ReadUtf8(text, i);
    if (!c.valid) {
      decoded.bad_byte = i;
      return decoded;
    }
    decoded.characters.push_back({c.code, i, c.length});
    i += c.length;
  }
  return decoded;
}

// The list's column of a byte: characters before it, plus one.
size_t ColumnOf(const Decoded& line, size_t offset) {
  size_t column = 1;
  for (const Character& c : line.characters)
    if (c.offset < offset) ++column;
  return column;
}

std::string CodePoint(char32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
  return text;
}

// Takes digits alone: no sign, no spaces, not empty. Checking the limit after each digit keeps the
// 64-bit value from overflowing however long the text is. Leading zeros are accepted, so "007" and
// "7" are the same target and collide as duplicates.
std::optional<uint32_t> ParseTarget(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + uint64_t(c - '0');
    if (value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

class Packer {
 public:
  // The four zero bytes hold the place of the entry count until Finish stores it.
  explicit Packer(const std::filesystem::path& list) : list_(list), bytes_(4, 0) {}

  // Empty on success, else the reason (without the list's name and line).
  std::string AddLine(std::string_view line, const Decoded& decoded, unsigned number) {
    size_t tab1 = line.find('\t');
    size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos || line.find('\t', tab2 + 1) != std::string_view::npos)
      return std::string(kFields);
    std::string_view target_text = line.substr(0, tab1);
    std::string_view name = line.substr(tab1 + 1, tab2 - tab1 - 1);
    std::string_view source = line.substr(tab2 + 1);
    if (name.empty() || source.empty()) return std::string(kFields);
    // A note after the file name would otherwise be taken for part of it.
    if (size_t hash = source.find('#'); hash != std::string_view::npos)
      return "'#' в столбце " + std::to_string(ColumnOf(decoded, tab2 + 1 + hash)) +
             " в SOURCE \"" + std::string(source) +
             "\": комментарий пишется отдельной строкой, начиная с '#'";

    std::optional<uint32_t> target = ParseTarget(target_text);
    if (!target)
      return "TARGET не десятичное число от 0 до 4294967295: \"" + std::string(target_text) +
             "\": напишите номер записи цифрами, без пробелов";
    std::string name_1251;
    if (std::string reason = EncodeName(line, decoded, tab1 + 1, tab2, name_1251); !reason.empty())
      return reason;

    if (auto [first, added] = names_.emplace(name_1251, number); !added)
      return "NAME \"" + std::string(name) + "\" есть и в строке " +
             std::to_string(first->second) + ": для каждой записи одна строка";
    if (auto [first, added] = targets_.emplace(*target, number); !added)
      return "TARGET " + std::to_string(*target) + " есть и в строке " +
             std::to_string(first->second) + ": для каждой записи одна строка";
    if (std::string reason = AddFile(*target, name_1251, source); !reason.empty()) return reason;
    lines_.push_back(number);
    return {};
  }

  PackedSet Finish() {
    StoreLE32(bytes_.data(), count_);
    return {std::move(bytes_), std::move(lines_), {}};
  }

 private:
  // The name in bytes [begin, end) of the line as Windows-1251, or why it
  // cannot be one in the archive's name field.
  static std::string EncodeName(std::string_view line, const Decoded& decoded, size_t begin,
                                size_t end, std::string& name_1251) {
    const std::string name(line.substr(begin, end - begin));
    for (const Character& c : decoded.characters) {
      if (c.offset < begin || c.offset >= end) continue;
      std::optional<char> byte = cp1251::ByteFor(c.code);
      if (!byte)
        return "в имени знак не из Windows-1251: \"" +
               std::string(line.substr(c.offset, c.length)) + "\" (" + CodePoint(c.code) +
               ") в столбце " + std::to_string(ColumnOf(decoded, c.offset)) + " в \"" + name +
               "\": в архиве таких имён нет, сверьте имя с vlmskf-rus entries";
      name_1251 += *byte;
    }
    if (name_1251.find('/') != std::string::npos)
      return "в имени \"" + name + "\" есть '/': имена в архиве пишутся через обратную косую черту, '\\'";
    if (name_1251.size() >= kNameSize)
      return "имя занимает байт: " + std::to_string(name_1251.size()) +
             ", а в архиве помещается не больше " + std::to_string(kNameSize - 1) + ": \"" + name +
             "\"";
    return {};
  }

  std::string AddFile(uint32_t target, const std::string& name_1251, std::string_view source) {
    std::filesystem::path path = list_.parent_path() / std::filesystem::path(source);
    std::string unreadable = "не читается файл SOURCE \"" + path.string() +
                             "\": путь в SOURCE считается от папки списка";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return unreadable;
    uint64_t length = std::filesystem::file_size(path, ec);
    if (ec) return unreadable;
    // Checked before reading, so an oversized source is never loaded.
    if (bytes_.size() + kReplacementHeadSize + length > kMaxSetSize)
      return "набор превысил бы " + std::to_string(kMaxSetSize) +
             " байт, предел встроенного набора: уберите из него файлы";

    size_t head = bytes_.size();
    bytes_.resize(head + kReplacementHeadSize + length);
    uint8_t* record = bytes_.data() + head;
    StoreLE32(record, target);
    name_1251.copy(reinterpret_cast<char*>(record + 4), name_1251.size());
    StoreLE32(record + 4 + kNameSize, static_cast<uint32_t>(length));

    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(record + kReplacementHeadSize), std::streamsize(length));
    if (!in || uint64_t(in.gcount()) != length) return unreadable;
    ++count_;
    return {};
  }

  std::filesystem::path list_;
  std::vector<uint8_t> bytes_;
  std::vector<uint32_t> lines_;
  uint32_t count_ = 0;
  // Each name and each number with the line that took it first.
  std::map<std::string, unsigned> names_;
  std::map<uint32_t, unsigned> targets_;
};

std::string NotUtf8(std::string_view line, const Decoded& decoded) {
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(line[*decoded.bad_byte]));
  return std::string("список не в UTF-8 (байт ") + byte + " в столбце " +
         std::to_string(ColumnOf(decoded, *decoded.bad_byte)) +
         "; сохранён в Windows-1251 или UTF-16?): сохраните его в UTF-8, в Блокноте — "
         "«Сохранить как» и кодировка UTF-8";
}

// Leading spaces and tabs are skipped first, so an indented '#' still starts a comment and a line
// of tabs alone is blank rather than malformed.
bool IsBlankOrComment(std::string_view line) {
  size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '#';
}

}  // namespace

PackedSet PackSetList(const std::filesystem::path& list) {
  std::ifstream in(list, std::ios::binary);
  if (!in) return {{}, {}, list.string() + ": список не читается"};

  Packer packer(list);
  std::string line;
  for (unsigned number = 1; std::getline(in, line); ++number) {
    // Lists edited on Windows bring a byte-order mark and CR LF endings.
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    if (line.ends_with('\r')) line.pop_back();
    const std::string where = list.string() + ":" + std::to_string(number) + ": ";
    // Comments too: a list saved in another code page shows in them first.
    const Decoded decoded = DecodeUtf8(line);
    if (decoded.bad_byte) return {{}, {}, where + NotUtf8(line, decoded)};
    if (IsBlankOrComment(line)) continue;
    if (std::string reason = packer.AddLine(line, decoded, number); !reason.empty())
      return {{}, {}, where + reason};
  }
  if (in.bad()) return {{}, {}, list.string() + ": список не читается"};
  return packer.Finish();
}
