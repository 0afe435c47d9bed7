#pragma once

#include <string_view>

#include "install.h"
#include "restore.h"

// The one sentence that ends an install or a remove, in the window and in
// the tool alike; empty where the procedure has already said it all.
std::string_view ClosingMessage(InstallResult result);
std::string_view ClosingMessage(RemoveResult result);
