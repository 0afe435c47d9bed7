/*
 * Builds the dialog, blocks until it closes and ignores its result.
 */
#include "main_window.h"

#include "main_dialog.h"

void RunMainWindow(Win32Platform& platform) {
  CVlmSkf_rusDlg window(platform);
  window.DoModal();
}
