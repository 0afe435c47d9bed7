/*
 * Pulls a few strings out of the records game stores keep on disk: library paths and an install
 * folder from Steam's key-value text, and the values of a chosen key from JSON. VdfReader builds a
 * tree that the Steam functions then search, while JsonReader collects matches as it walks and
 * builds none. Both are recursive descent readers that move one position, at_, through the text
 * and serve for a single Read. Text that breaks off or is malformed gives no partial result: the
 * callers get an empty list or nothing.
 */
#include "store_records.h"

#include <cstdint>

#include "cp1251.h"

namespace store_records {

namespace {

// Deeper than any store nests its records, and shallow enough that a
// file of brackets alone cannot exhaust the stack.
constexpr int kMostDepth = 32;

// Folds the ASCII letters only; other bytes, such as those of UTF-8 letters, must match exactly.
bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool OneOf(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

// An empty text does not count as digits.
bool Digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Steam's text format of nested keys: "key" "value" or "key" { ... },
// keys without regard to case, strings quoted with \\ \" \n \t escaped,
// comments from // to the end of the line.
struct VdfNode {
  std::string key;
  std::string value;
  std::vector<VdfNode> children;
  // Tells an empty object from an empty string value, since both leave value and children empty.
  bool object = false;

  // The first of several children with the same key wins. The pointer leads into this node's
  // children, so it is good only while the tree lives unchanged.
  const VdfNode* Child(std::string_view name) const {
    for (const VdfNode& child : children)
      if (SameKey(child.key, name)) return &child;
    return nullptr;
  }
};

class VdfReader {
 public:
  explicit VdfReader(std::string_view text) : text_(text) {}

  // The whole text as the children of one node; nothing when it is not
  // whole.
  std::optional<VdfNode> Read() {
    VdfNode top;
    top.object = true;
    if (!Members(top, 0) || at_ < text_.size()) return std::nullopt;
    return top;
  }

 private:
  // Members up to a closing brace (inside an object) or the end (at the
  // top), which is left for the caller.
  bool Members(VdfNode& node, int depth) {
    for (;;) {
      SkipSpace();
      // Running out of text is a proper end at the top only; inside an object it means that the
      // closing brace is missing.
      if (at_ >= text_.size()) return depth == 0;
      if (text_[at_] == '}') return depth > 0;
      VdfNode child;
      if (!String(child.key)) return false;
      SkipSpace();
      if (at_ >= text_.size()) return false;
      if (text_[at_] == '{') {
        // The top is depth 0, so 31 objects may be open inside one another and a 32nd fails the
        // whole text.
        if (depth + 1 >= kMostDepth) return false;
        ++at_;
        child.object = true;
        if (!Members(child, depth + 1)) return false;
        ++at_;  // the closing brace
      } else if (!String(child.value)) {
        return false;
      }
      node.children.push_back(std::move(child));
    }
  }

  void SkipSpace() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++at_;
      } else if (text_.substr(at_, 2) == "//") {
        // Stops at the line break itself, which the next turn of the loop skips as space.
        const size_t end = text_.find('\n', at_);
        at_ = end == std::string_view::npos ? text_.size() : end;
      } else {
        return;
      }
    }
  }

  // A quoted string, or a bare word up to a space, a brace or a quote.
  bool String(std::string& out) {
    // A brace cannot begin a string, so a key directly followed by a closing brace, or an object
    // without a key, fails here. Callers skip space first, which leaves a bare word at least one
    // character long.
    if (at_ >= text_.size() || text_[at_] == '{' || text_[at_] == '}') return false;
    if (text_[at_] != '"') {
      while (at_ < text_.size() && !OneOf(" \t\r\n{}\"", text_[at_])) out += text_[at_++];
      return true;
    }
    for (++at_; at_ < text_.size(); ++at_) {
      const char c = text_[at_];
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c == '\\' && at_ + 1 < text_.size()) {
        // Stepping onto the escaped character here keeps an escaped quote from ending the string.
        const char next = text_[++at_];
        switch (next) {
          case '\\': case '"': out += next; break;
          case 'n': out += '\n'; break;
          case 't': out += '\t'; break;
          // An unknown escape keeps its backslash: D:\Games reads the same as D:\\Games.
          default: out += '\\'; out += next; break;
        }
        continue;
      }
      out += c;
    }
    return false;  // cut inside a string
  }

  std::string_view text_;
  size_t at_ = 0;
};

// A JSON text walked once; the string values of one member key are kept.
class JsonReader {
 public:
  JsonReader(std::string_view text, std::string_view key) : text_(text), key_(key) {}

  // Anything but space after the first value fails the text, and the matches found so far are
  // dropped with it. found_ is moved out, so a second call would not give them again.
  std::optional<std::vector<std::string>> Read() {
    if (!Value(0)) return std::nullopt;
    SkipSpace();
    if (at_ != text_.size()) return std::nullopt;
    return std::move(found_);
  }

 private:
  void SkipSpace() {
    while (at_ < text_.size() && OneOf(" \t\r\n", text_[at_])) ++at_;
  }

  bool Take(char c) {
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  // Reads one value of any kind and moves past it. string_out, when given, receives the text of a
  // string and is left untouched by other values.
  bool Value(int depth, std::string* string_out = nullptr) {
    SkipSpace();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '{' || c == '[') {
      if (depth + 1 >= kMostDepth) return false;
      ++at_;
      const char close = c == '{' ? '}' : ']';
      if (Take(close)) return true;
      do {
        if (c == '{') {
          std::string name;
          SkipSpace();
          if (!String(name) || !Take(':')) return false;
          std::string value;
          // Compared byte for byte, unlike the keys in VdfReader. The test is made in each object,
          // so matches are found at any depth.
          const bool wanted = name == key_;
          if (!Value(depth + 1, wanted ? &value : nullptr)) return false;
          if (wanted && value_was_string_) found_.push_back(std::move(value));
        } else if (!Value(depth + 1)) {
          return false;
        }
      } while (Take(','));
      // The last element read may have been a string: without this, ["a"] as the value of the
      // wanted key would be kept as an empty string.
      value_was_string_ = false;
      return Take(close);
    }
    if (c == '"') {
      std::string text;
      if (!String(text)) return false;
      if (string_out) *string_out = std::move(text);
      value_was_string_ = true;
      return true;
    }
    value_was_string_ = false;
    for (std::string_view word : {"true", "false", "null"}) {
      if (text_.substr(at_, word.size()) == word) {
        at_ += word.size();
        return true;
      }
    }
    // Numbers are passed over, not converted. At least one character must match, which is also
    // what refuses a stray bracket or an unknown word.
    const size_t start = at_;
    while (at_ < text_.size() && OneOf("+-0123456789.eE", text_[at_])) ++at_;
    return at_ > start;
  }

  bool Hex4(uint32_t& code) {
    if (at_ + 4 > text_.size()) return false;
    code = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = text_[at_++];
      const int digit = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                                      : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
      if (digit < 0) return false;
      code = code * 16 + uint32_t(digit);
    }
    return true;
  }

  bool String(std::string& out) {
    if (at_ >= text_.size() || text_[at_] != '"') return false;
    for (++at_; at_ < text_.size();) {
      const char c = text_[at_++];
      if (c == '"') return true;
      // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would be
      // negative and be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char e = text_[at_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t code;
          if (!Hex4(code)) return false;
          if (code >= 0xD800 && code < 0xDC00) {
            uint32_t low;
            if (text_.substr(at_, 2) != "\\u") return false;
            at_ += 2;
            if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = cp1251::JoinSurrogates(code, low);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return false;
          }
          cp1251::AppendUtf8(code, out);
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  std::string_view text_;
  std::string_view key_;
  size_t at_ = 0;
  bool value_was_string_ = false;
  std::vector<std::string> found_;
};

}  // namespace

// Takes both layouts of the list: "0" { "path" "D:\\Games" } and the plain "1" "D:\\Games" each
// give D:\Games. Keys that are not numbers hold other settings and are passed over, as are entries
// with an empty path or none.
std::vector<std::string> SteamLibraries(std::string_view vdf) {
  std::vector<std::string> paths;
  const std::optional<VdfNode> top = VdfReader(vdf).Read();
  const VdfNode* list = top ? top->Child("libraryfolders") : nullptr;
  if (!list || !list->object) return paths;
  for (const VdfNode& entry : list->children) {
    if (!Digits(entry.key)) continue;
    const VdfNode* path = entry.object ? entry.Child("path") : &entry;
    if (path && !path->object && !path->value.empty()) paths.push_back(path->value);
  }
  return paths;
}

std::optional<std::string> SteamInstallDir(std::string_view acf) {
  const std::optional<VdfNode> top = VdfReader(acf).Read();
  const VdfNode* state = top ? top->Child("AppState") : nullptr;
  const VdfNode* dir = state && state->object ? state->Child("installdir") : nullptr;
  if (!dir || dir->object) return std::nullopt;
  const std::string& name = dir->value;
  // Only a single folder name is passed on; a name with a separator or one of the dot entries
  // would point at some other folder.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
    return std::nullopt;
  return name;
}

// Gives the values in the order of the text, duplicates included. A malformed text and one without
// the key look the same to the caller: an empty list.
std::vector<std::string> JsonStrings(std::string_view json, std::string_view key) {
  return JsonReader(json, key).Read().value_or(std::vector<std::string>{});
}

}  // namespace store_records
