#include "enter_folder.h"

#include "catalogue.h"

FolderEntry EnterFolder(FileSystem& files, const std::u16string& host_folder) {
  return files.SetCurrentDirectory(host_folder) ? FolderEntry::Entered : FolderEntry::CannotEnter;
}

FolderEntry EnterGameFolder(FileSystem& files, const std::u16string& host_folder) {
  if (!files.FileExists(host_folder + catalogue::kGameExecutableW)) return FolderEntry::NoGameExecutable;
  return EnterFolder(files, host_folder);
}
