#include "closing_message.h"

#include "backup_file.h"
#include "texts.h"

std::string ShownPath(const std::string& path) {
  return path.rfind(".\\", 0) == 0 ? path.substr(2) : path;
}

namespace {

// Why a file did not open for writing, as far as the host told, and what
// to do about it.
std::string_view CannotOpenSuffix(FileErrorKind why) {
  switch (why) {
    case FileErrorKind::AccessDenied: return texts::kNoWriteAccessSuffix;
    case FileErrorKind::NotAFile:
    case FileErrorKind::Link: return texts::kNotAFileSuffix;
    case FileErrorKind::ReadOnlyFile: return texts::kReadOnlySuffix;
    case FileErrorKind::ReadOnlyMedium: return texts::kReadOnlyMediumSuffix;
    default: return texts::kCannotOpenForWritingSuffix;
  }
}

std::string Text(const Finding& finding) {
  const std::string file = ShownPath(finding.file);
  switch (finding.what) {
    case Finding::What::LockHeldElsewhere: return texts::kAlreadyRunning.str();
    case Finding::What::LockRefused:
      return texts::kLockRefusedPrefix.str() + file + texts::kLockRefusedSuffix.str();
    case Finding::What::CannotOpenForWriting:
      return texts::kCannotOpenForWritingPrefix.str() + file + std::string(CannotOpenSuffix(finding.why));
    case Finding::What::CannotOpenBackup:
      return texts::kCannotOpenBackupPrefix.str() + file + texts::kCannotOpenBackupSuffix.str();
    case Finding::What::BackupNotFound:
      return texts::kBackupNotFoundPrefix.str() + file + texts::kBackupNotFoundSuffix.str();
    case Finding::What::GameFileMissing:
      return texts::kGameFileMissingPrefix.str() + file + texts::kGameFileMissingSuffix.str();
    case Finding::What::BackupMismatch: return texts::kBackupMismatch.str();
    case Finding::What::TranslatedWithoutBackup:
      return texts::kTranslatedWithoutBackupPrefix.str() + file + texts::kTranslatedWithoutBackupSuffix.str();
    case Finding::What::StillTranslated:
      return texts::kTranslatedWithoutBackupPrefix.str() + file + texts::kStillTranslatedSuffix.str();
    case Finding::What::AlreadyInstalled: return texts::kAlreadyInstalled.str();
    case Finding::What::SetMissing:
      return texts::kSetMissingPrefix.str() + file + texts::kSetMissingSuffix.str();
    case Finding::What::SetDamaged:
      return texts::kSetDamagedPrefix.str() + file + texts::kSetDamagedSuffix.str();
    case Finding::What::TooLarge: return texts::kTooLargePrefix.str() + file + texts::kTooLargeSuffix.str();
    case Finding::What::LeftForRemove: return texts::kInstallLeftForRemove.str();
    case Finding::What::NotPutBack: return texts::kNotPutBackPrefix.str() + file + texts::kNotPutBackSuffix.str();
  }
  return texts::kUnexpectedFailure.str();
}

}  // namespace

void Tell(Platform& platform, const Finding& finding) {
  platform.Message(Text(finding));
}

void TellUncompressedData(Platform& platform, bool game, bool system) {
  platform.Message(texts::kUncompressedData);
  // The marker lines follow as the installer has always shown them.
  std::string markers = "game0 = ";
  markers += game ? "1" : "0";
  markers += "\r\nsystem0 = ";
  markers += system ? "1" : "0";
  markers += "\r\n";
  platform.Message(markers);
}

Finding WhyNotPutBack(const PutBack& put_back, const std::string& path) {
  switch (put_back.outcome) {
    case PutBack::Outcome::CannotOpenBackup: return {Finding::What::CannotOpenBackup, BackupPath(path)};
    case PutBack::Outcome::CannotOpenArchive:
      if (put_back.why == FileErrorKind::FileNotFound) return {Finding::What::GameFileMissing, path};
      return {Finding::What::CannotOpenForWriting, path, put_back.why};
    case PutBack::Outcome::Done:
    case PutBack::Outcome::NoWayBack: break;
  }
  return {Finding::What::BackupMismatch, path};
}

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
    case RemoveResult::Unfinished: return texts::kRemoveUnfinished;
    case RemoveResult::NoWayBack: break;
  }
  return texts::kRemoveFailed;
}
