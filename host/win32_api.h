#pragma once

// <windows.h> for code that also sees the core's Platform: the header
// turns DeleteFile and SetCurrentDirectory into macros for their A or W
// forms, which would rename those Platform operations in whichever file
// happened to include it first. Win32 code includes this instead and
// calls the W functions by their full names.
#include <windows.h>

#undef DeleteFile
#undef SetCurrentDirectory
