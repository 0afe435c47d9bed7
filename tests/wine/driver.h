#pragma once

#include "win32_api.h"

#include <string>
#include <vector>

// Runs a program and answers its message boxes, as a player pressing OK
// would, so that a test can see what it said and how it ended.
namespace driver {

enum class Icon { None, Warning, Stop, Question, Other };

struct SeenBox {
  std::wstring caption;
  std::wstring text;
  Icon icon = Icon::None;
};

struct Outcome {
  bool finished = false;  // false: the timeout struck and the program was ended
  DWORD exit_code = 0;
  std::vector<SeenBox> boxes;  // in the order they appeared
};

// Which system icon a message box shows once it has painted; Other when
// it shows none of them within the timeout.
Icon BoxIcon(HWND box, DWORD timeout_ms);

// Starts `exe` with the command line `"exe" tail` in `folder`, presses OK
// on every message box the program shows, and waits for it to end.
Outcome Run(const std::wstring& exe, const std::wstring& tail, const std::wstring& folder,
            DWORD timeout_ms = 20000);

}  // namespace driver
