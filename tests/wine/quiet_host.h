#pragma once

#include <map>
#include <string>
#include <vector>

#include "cp1251.h"
#include "game_fixture.h"
#include "win32_platform.h"

// The real Win32 host, serving the given sets as its embedded data and
// keeping its messages instead of showing them: the core as the product
// runs it, without its boxes.
class QuietHost : public Win32Platform {
 public:
  explicit QuietHost(std::map<int, fixture::Bytes> sets) : sets_(std::move(sets)) {}

  std::optional<ByteView> EmbeddedData(int number) override {
    auto it = sets_.find(number);
    if (it == sets_.end()) return std::nullopt;
    return ByteView{it->second.data(), it->second.size()};
  }
  void Message(std::string_view text_1251) override { messages.emplace_back(text_1251); }
  void ShowFileError(const FileError& error) override {
    messages.push_back(cp1251::FromUtf16(error.Message()));
  }

  void ShowFailure(std::string_view text_1251) override { messages.emplace_back(text_1251); }

  std::vector<std::string> messages;

 private:
  std::map<int, fixture::Bytes> sets_;
};
