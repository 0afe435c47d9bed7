#pragma once

#include "win32_api.h"

#include <optional>
#include <string>

namespace ui {

struct OpenFileRequest {
  std::u16string initial_name;
  std::u16string filter_description;
  std::u16string filter_pattern;
};

// Asks for an existing file, modally over owner: in the newer shell dialog,
// or in the classic one where the shell dialog cannot be made. The chosen
// file's full path, or nothing when the player left without a choice.
std::optional<std::u16string> ChooseExistingFile(HWND owner, const OpenFileRequest& request);

}  // namespace ui
