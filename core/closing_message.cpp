#include "closing_message.h"

#include "texts.h"

std::string_view ClosingMessage(InstallResult result) {
  switch (result) {
    case InstallResult::Installed: return texts::kInstallDone;
    case InstallResult::AlreadyInstalled: return {};
    case InstallResult::Failed:
    case InstallResult::NotPermitted: break;
  }
  return texts::kInstallFailed;
}

std::string_view ClosingMessage(RemoveResult result) {
  switch (result) {
    case RemoveResult::Removed: return texts::kRemoveDone;
    case RemoveResult::NothingInstalled: return texts::kNothingToRemove;
    case RemoveResult::NothingChanged: return texts::kRemoveNothingChanged;
    case RemoveResult::NotPermitted: return texts::kRemoveNotPermitted;
    case RemoveResult::NoWayBack: break;
  }
  return texts::kRemoveFailed;
}
