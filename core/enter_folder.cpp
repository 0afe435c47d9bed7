/*
 * Makes a folder current, for the game folder only once the executable is seen in it. That check
 * comes first, so a folder it refuses leaves the current directory untouched.
 */
#include "enter_folder.h"

#include "catalogue.h"

FolderEntry EnterFolder(FileSystem& files, const std::u16string& host_folder) {
  return files.SetCurrentDirectory(host_folder) ? FolderEntry::Entered : FolderEntry::CannotEnter;
}

FolderEntry EnterGameFolder(FileSystem& files, const std::u16string& host_folder) {
  switch (PresenceOf(files, host_folder + catalogue::kGameExecutableW)) {
    case Presence::There: break;
    case Presence::NotThere: return FolderEntry::NoGameExecutable;
    case Presence::CannotTell: return FolderEntry::CannotList;
  }
  return EnterFolder(files, host_folder);
}
