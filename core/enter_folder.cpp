/*
 * Switches the current directory, and only on failure builds a CP1251 message around the folder's
 * converted name.
 */
#include "enter_folder.h"

#include "cp1251.h"
#include "texts.h"

bool EnterFolder(Platform& platform, const std::u16string& host_folder) {
  if (platform.SetCurrentDirectory(host_folder)) return true;
  platform.Message(texts::kCannotEnterFolderPrefix.str() + cp1251::FromUtf16(host_folder) +
                   texts::kCannotEnterFolderSuffix.str());
  return false;
}
