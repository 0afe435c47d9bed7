#include "main_window.h"

// Until the main window exists, a run without an argument ends at once.
void RunMainWindow(Win32Platform&) {}
