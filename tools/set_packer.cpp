/*
 * Turns a text list into the bytes of one replacement set: a 32-bit count, then for each entry a
 * fixed-size head followed by the source file's contents. PackSetList feeds the list line by line
 * to one Packer, whose buffer grows with each entry. Errors travel up as text, and the first one
 * ends the run with no bytes returned. Finish fills in the count and moves the buffer out, so it
 * must come last.
 */
#include "set_packer.h"

#include <fstream>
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

std::optional<uint32_t> ParseTarget(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + uint64_t(c - '0');
    // Checked after each digit, so the value entering the next step is at most 4294967295 and the
    // 64-bit product cannot wrap. 4294967296 is refused at its last digit.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

// Empty when the name fits the archive's name field; otherwise the reason.
std::string EncodeName(std::string_view utf8, std::string& name_1251) {
  std::u16string wide = cp1251::Utf8ToUtf16(utf8);
  name_1251 = cp1251::FromUtf16(wide);
  // FromUtf16 turns what the code page lacks into '?', so only a faithful
  // conversion comes back unchanged.
  if (cp1251::ToUtf16(name_1251) != wide)
    return "name has a character outside Windows-1251: \"" + std::string(utf8) + "\"";
  if (name_1251.find('/') != std::string::npos)
    return "names inside the archive use backslashes: \"" + std::string(utf8) + "\"";
  // A name of exactly kNameSize bytes is refused too, which leaves at least one zero byte after it
  // in the field.
  if (name_1251.size() >= kNameSize)
    return "name is " + std::to_string(name_1251.size()) + " bytes, at most " +
           std::to_string(kNameSize - 1) + " fit: \"" + std::string(utf8) + "\"";
  return {};
}

class Packer {
 public:
  explicit Packer(const std::filesystem::path& list) : list_(list), bytes_(4, 0) {}

  // Empty on success, else the reason (without the line prefix).
  std::string AddLine(std::string_view line) {
    size_t tab1 = line.find('\t');
    // Without a first tab the search must not go on: npos + 1 wraps to 0 and would start again
    // from the beginning.
    size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos || line.find('\t', tab2 + 1) != std::string_view::npos)
      return "expected TARGET<TAB>NAME<TAB>SOURCE";
    std::string_view target_text = line.substr(0, tab1);
    std::string_view name = line.substr(tab1 + 1, tab2 - tab1 - 1);
    std::string_view source = line.substr(tab2 + 1);
    if (name.empty() || source.empty()) return "expected TARGET<TAB>NAME<TAB>SOURCE";

    std::optional<uint32_t> target = ParseTarget(target_text);
    if (!target)
      return "target is not a decimal number up to 4294967295: \"" + std::string(target_text) +
             "\"";
    std::string name_1251;
    if (std::string reason = EncodeName(name, name_1251); !reason.empty()) return reason;
    return AddFile(*target, name_1251, source);
  }

  std::vector<uint8_t> Finish() {
    StoreLE32(bytes_.data(), count_);
    return std::move(bytes_);
  }

 private:
  std::string AddFile(uint32_t target, const std::string& name_1251, std::string_view source) {
    // A relative source is looked up from the list's folder, not the current one; an absolute one
    // replaces that folder.
    std::filesystem::path path = list_.parent_path() / std::filesystem::path(source);
    std::string unreadable = "cannot read source file \"" + path.string() + "\"";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return unreadable;
    uint64_t length = std::filesystem::file_size(path, ec);
    if (ec) return unreadable;
    // Checked before reading, so an oversized source is never loaded.
    if (bytes_.size() + kReplacementHeadSize + length > kMaxSetSize)
      return "the set would exceed " + std::to_string(kMaxSetSize) + " bytes";

    size_t head = bytes_.size();
    // The new bytes are zero, so the name copied below needs no terminator. Growing can move the
    // buffer, so the record pointer is taken only afterwards.
    bytes_.resize(head + kReplacementHeadSize + length);
    uint8_t* record = bytes_.data() + head;
    StoreLE32(record, target);
    name_1251.copy(reinterpret_cast<char*>(record + 4), name_1251.size());
    StoreLE32(record + 4 + kNameSize, static_cast<uint32_t>(length));

    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(record + kReplacementHeadSize), std::streamsize(length));
    // A file that shrank after its size was taken fails here. Its record stays in the buffer
    // uncounted, so the packer must not be used after an error.
    if (!in || uint64_t(in.gcount()) != length) return unreadable;
    ++count_;
    return {};
  }

  std::filesystem::path list_;
  std::vector<uint8_t> bytes_;
  uint32_t count_ = 0;
};

}  // namespace

PackedSet PackSetList(const std::filesystem::path& list) {
  std::ifstream in(list, std::ios::binary);
  if (!in) return {{}, list.string() + ": cannot read the list"};

  Packer packer(list);
  std::string line;
  for (unsigned number = 1; std::getline(in, line); ++number) {
    // Lists edited on Windows bring a byte-order mark and CR LF endings.
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    if (line.ends_with('\r')) line.pop_back();
    // The CR is already gone, so a blank line of a CR LF list counts as empty. Skipped lines still
    // advance the number used in error messages.
    if (line.empty() || line.starts_with('#')) continue;
    if (std::string reason = packer.AddLine(line); !reason.empty())
      return {{}, list.string() + ":" + std::to_string(number) + ": " + reason};
  }
  if (in.bad()) return {{}, list.string() + ": cannot read the list"};
  return {packer.Finish(), {}};
}
