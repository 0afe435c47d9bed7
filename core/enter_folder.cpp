#include "enter_folder.h"

#include "catalogue.h"
#include "cp1251.h"
#include "texts.h"

FolderEntry EnterFolder(FileSystem& files, const std::u16string& host_folder) {
  return files.SetCurrentDirectory(host_folder) ? FolderEntry::Entered : FolderEntry::CannotEnter;
}

FolderEntry EnterGameFolder(FileSystem& files, const std::u16string& host_folder) {
  if (!files.FileExists(host_folder + catalogue::kGameExecutableW)) return FolderEntry::NoGameExecutable;
  return EnterFolder(files, host_folder);
}

void TellNotEntered(Platform& platform, FolderEntry why, const std::u16string& host_folder) {
  switch (why) {
    case FolderEntry::NoGameExecutable: platform.Message(texts::kWrongPath); return;
    case FolderEntry::CannotEnter:
      platform.Message(texts::kCannotEnterFolderPrefix.str() + cp1251::FromUtf16(host_folder) +
                       texts::kCannotEnterFolderSuffix.str());
      return;
    case FolderEntry::Entered: return;
  }
}
