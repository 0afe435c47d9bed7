/*
 * Replaces a rich edit control's whole text with UTF-16 text in one message.
 */
#include "controls.h"

#include <richedit.h>

#include <string>

namespace ui {

void RichEdit::SetText(std::u16string_view text) {
  constexpr UINT kUtf16CodePage = 1200;
  SETTEXTEX how{ST_DEFAULT, kUtf16CodePage};
  // The message reads up to a null, which a view need not have.
  const std::u16string terminated(text);
  SendMessageW(window_, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how),
               reinterpret_cast<LPARAM>(terminated.c_str()));
}

}  // namespace ui
