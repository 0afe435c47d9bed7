#pragma once

#include <string>

#include "platform.h"

// Whether a folder given for the game folder was made current, or why not:
// CannotList, a folder whose files cannot be seen, so that whether it
// holds the game executable cannot be told.
enum class FolderEntry { Entered, NoGameExecutable, CannotList, CannotEnter };

// Makes host_folder the current directory, the game folder of every later
// step: the one place where a program of ours changes its current
// directory. Anything but Entered leaves the current directory the one
// before, which must not be taken for the game folder (the program may
// have been started inside another game's folder).
FolderEntry EnterFolder(FileSystem& files, const std::u16string& host_folder);
// The same, once the folder is seen to hold the game executable.
FolderEntry EnterGameFolder(FileSystem& files, const std::u16string& host_folder);
