/*
 * Turns what the install and the remove found, and how they ended, into the text the player sees.
 * WhyNotPutBack and WhyNotEntered reduce a look or a failed entry to a Finding; Tell has Text
 * build the message for it and hands that to the platform. ClosingMessage instead maps a final
 * result straight to a fixed text. The Phrasing, window or terminal, runs through nearly all of
 * it: it sets how paths are written and which wording of a next step is chosen. Nothing is kept
 * between calls.
 */
#include "closing_message.h"

#include "backup_file.h"
#include "catalogue.h"
#include "cp1251.h"
#include "texts.h"

std::string ShownPath(const std::string& path, Phrasing phrasing) {
  // Searching backwards from position 0 can match only at the very start, so a ".\" further in
  // stays. ".\data\GAME00000.pac" becomes "data\GAME00000.pac", and in the terminal phrasing
  // "data/GAME00000.pac".
  std::string shown = path.rfind(".\\", 0) == 0 ? path.substr(2) : path;
  if (phrasing == Phrasing::Terminal)
    for (char& c : shown)
      if (c == '\\') c = '/';
  return shown;
}

// Needs the path with its backslashes: ".\data\GAME00000.pac" gives "GAME00000". With no
// backslash, npos + 1 wraps to 0 and the whole string is taken as the name; with no dot, nothing
// is cut from its end.
std::string ShortName(const std::string& path) {
  std::string name = path.substr(path.rfind('\\') + 1);
  return name.substr(0, name.rfind('.'));
}

namespace {

// The next step in the phrasing's words.
std::string_view Words(Phrasing phrasing, std::string_view window, std::string_view terminal) {
  return phrasing == Phrasing::Terminal ? terminal : window;
}

// Why a file did not open for writing, as far as the host told, and what
// to do about it; file as the message shows it.
std::string CannotOpenSuffix(FileErrorKind why, const std::string& file, Phrasing phrasing) {
  const bool terminal = phrasing == Phrasing::Terminal;
  switch (why) {
    case FileErrorKind::AccessDenied:
      return terminal ? texts::terminal::kNoWriteAccessSuffix.str() : texts::kNoWriteAccessSuffix.str();
    case FileErrorKind::NotAFile:
    case FileErrorKind::Link: return texts::kNotAFileSuffix.str();
    case FileErrorKind::ReadOnlyFile:
      // The one suffix that repeats the file, set between its two halves, which is why the shown
      // path is passed in.
      if (terminal) return texts::terminal::kReadOnlySuffix.str() + file + texts::terminal::kReadOnlyEnd.str();
      return texts::kReadOnlySuffix.str();
    case FileErrorKind::ReadOnlyMedium: return texts::kReadOnlyMediumSuffix.str();
    // Kinds without advice of their own end here, so the sentence begun by the prefix is still
    // finished.
    default: return texts::kCannotOpenForWritingSuffix.str();
  }
}

// The folder that holds a catalogue path, as the message shows it.
std::string FolderOf(const std::string& shown) {
  // Both separators are looked for, since ShownPath has already turned backslashes into slashes in
  // the terminal phrasing. "data/GAME00000.pac" gives "data"; a bare file name gives ".", the
  // current folder.
  const size_t separator = shown.find_last_of("\\/");
  return separator == std::string::npos ? "." : shown.substr(0, separator);
}

// A damaged table, named by its archive's short name.
std::string Damaged(const std::string& short_name, std::string_view why) {
  return texts::kNotAnArchivePrefix.str() + short_name + std::string(why);
}

// What finding.file holds depends on the kind: an archive's path, a backup's path, a folder or a
// name. Cases that show it through `file` get it shortened and in the phrasing's separators; those
// that need it raw read finding.file itself.
std::string Text(const Finding& finding, Phrasing phrasing) {
  const bool terminal = phrasing == Phrasing::Terminal;
  const std::string file = ShownPath(finding.file, phrasing);
  switch (finding.what) {
    case Finding::What::AlreadyRunning:
    case Finding::What::LockHeldElsewhere: return texts::kAlreadyRunning.str();
    // The folder as the player gave it, whatever it begins with.
    case Finding::What::WrongFolder:
      // The constant begins with a backslash, and + 1 steps over it. The parentheses keep this
      // pointer arithmetic apart from the joining of strings around it.
      return texts::kWrongPath.str() + texts::kWrongPathFolderPrefix.str() + finding.file +
             texts::kWrongPathFolderMiddle.str() + (catalogue::kGameExecutable + 1) +
             texts::kWrongPathFolderSuffix.str();
    // The folder as the player gave it, whatever it begins with.
    case Finding::What::CannotEnterFolder:
      return texts::kCannotEnterFolderPrefix.str() + finding.file + texts::kCannotEnterFolderSuffix.str();
    case Finding::What::LockRefused:
      return texts::kLockRefusedPrefix.str() + file + texts::kLockRefusedSuffix.str();
    case Finding::What::CannotOpenForReading: return texts::kCannotOpenFile.str() + file;
    case Finding::What::ArchiveMissing:
      // ShortName gets the raw path: from the terminal's "data/GAME00000.pac" it would find no
      // backslash to cut at and return "data/GAME00000".
      return texts::kCannotOpenFile.str() + ShortName(finding.file) + texts::kArchiveMissingPrefix.str() + file +
             texts::kArchiveMissingSuffix.str();
    case Finding::What::TableCutShort: return Damaged(file, texts::kNotAnArchiveSuffix);
    case Finding::What::HugeArchive: return Damaged(file, texts::kHugeArchiveSuffix);
    case Finding::What::HugeTable: return Damaged(file, texts::kHugeTableSuffix);
    case Finding::What::BadRecordNumber: return texts::kBadRecordNumber.str();
    case Finding::What::CannotOpenForWriting:
      // The only case that reads finding.why, so a finding of this kind must carry the host's
      // reason.
      return texts::kCannotOpenForWritingPrefix.str() + file + CannotOpenSuffix(finding.why, file, phrasing);
    case Finding::What::FolderUnlisted:
      if (terminal)
        return texts::kFolderUnlistedPrefix.str() + file + texts::terminal::kFolderUnlistedSuffix.str() +
               FolderOf(file) + texts::terminal::kFolderUnlistedEnd.str();
      return texts::kFolderUnlistedPrefix.str() + file + texts::kFolderUnlistedSuffix.str();
    case Finding::What::CannotOpenBackup:
      return texts::kCannotOpenBackupPrefix.str() + file + texts::kCannotOpenBackupSuffix.str();
    case Finding::What::BackupNotFound:
      return texts::kBackupNotFoundPrefix.str() + file + texts::kBackupNotFoundSuffix.str();
    case Finding::What::GameFileMissing:
      return texts::kGameFileMissingPrefix.str() + file + texts::kGameFileMissingSuffix.str();
    case Finding::What::BackupMismatch:
      // The finding carries the archive's path, and the backup's name is made from it here. A
      // backup's path passed in would get the suffix twice, unlike CannotOpenBackup, whose finding
      // holds the backup's path already.
      return texts::kBackupMismatch.str() + texts::kBackupMismatchArchivePrefix.str() + file +
             texts::kBackupMismatchArchiveMiddle.str() + ShownPath(BackupPath(finding.file), phrasing) +
             texts::kBackupMismatchArchiveSuffix.str();
    case Finding::What::TranslatedWithoutBackup:
      return texts::kTranslatedWithoutBackupPrefix.str() + file + texts::kTranslatedWithoutBackupSuffix.str();
    case Finding::What::StillTranslated:
      return texts::kTranslatedWithoutBackupPrefix.str() + file +
             std::string(Words(phrasing, texts::kStillTranslatedSuffix, texts::terminal::kStillTranslatedSuffix));
    case Finding::What::AlreadyInstalled:
      return std::string(Words(phrasing, texts::kAlreadyInstalled, texts::terminal::kAlreadyInstalled));
    case Finding::What::SetMissing:
      return texts::kSetMissingPrefix.str() + file + texts::kSetMissingSuffix.str();
    case Finding::What::SetDamaged:
      return texts::kSetDamagedPrefix.str() + file + texts::kSetDamagedSuffix.str();
    case Finding::What::TooLarge: return texts::kTooLargePrefix.str() + file + texts::kTooLargeSuffix.str();
    case Finding::What::LeftForRemove:
      return std::string(Words(phrasing, texts::kInstallLeftForRemove, texts::terminal::kInstallLeftForRemove));
    case Finding::What::NotPutBack: return texts::kNotPutBackPrefix.str() + file + texts::kNotPutBackSuffix.str();
    case Finding::What::NotElevated: return texts::kInstallNotPermitted.str();
    // The names as the host gave them, whatever they begin with.
    case Finding::What::GameInUse: return texts::kGameInUsePrefix.str() + finding.file + texts::kGameInUseSuffix.str();
    case Finding::What::NotPermittedUnderWine: return texts::kNotPermittedUnderWine.str();
  }
  // Reached only by a value that no case above names.
  return texts::kUnexpectedFailure.str();
}

}  // namespace

void Tell(Platform& platform, const Finding& finding) {
  platform.Message(Text(finding, platform.phrasing()));
}

// Shows two messages in turn. With game true and system false the second begins "game0 = 1", then
// "system0 = 0" on its own line. An empty translated_by_us means that the data is put down to
// another modification; otherwise it is the archive named as holding our translation.
void TellUncompressedData(Platform& platform, bool game, bool system, const std::string& translated_by_us) {
  platform.Message(texts::kUncompressedData);
  // The marker lines follow as the installer has always shown them, then
  // the step.
  std::string markers = "game0 = ";
  markers += game ? "1" : "0";
  markers += "\r\nsystem0 = ";
  markers += system ? "1" : "0";
  markers += "\r\n";
  markers += translated_by_us.empty() ? texts::kAnotherModification.str()
                                      : Text({Finding::What::TranslatedWithoutBackup, translated_by_us}, platform.phrasing());
  platform.Message(markers);
}

Finding WhyNotPutBack(const ArchiveLook& look, const std::string& path) {
  using State = ArchiveLook::State;
  switch (look.state) {
    case State::Held:
      // The backup is asked about first, as look.why is then not used. FolderUnlisted gets its own
      // finding because CannotOpenSuffix has no case for it and would give the general advice.
      if (look.backup_held) return {Finding::What::CannotOpenBackup, BackupPath(path)};
      if (look.why == FileErrorKind::FolderUnlisted) return {Finding::What::FolderUnlisted, path};
      return {Finding::What::CannotOpenForWriting, path, look.why};
    // A backup that did not open, or is gone since it was judged.
    case State::NoBackup:
    case State::BackupUnopened: return {Finding::What::CannotOpenBackup, BackupPath(path)};
    case State::Missing: return {Finding::What::GameFileMissing, path};
    // These states share the mismatch finding, LeadsBack among them, so the answer makes sense
    // only for an archive that was not put back.
    case State::Absent:
    case State::LeadsBack:
    case State::LeadsNowhere:
    case State::NoWayBack: break;
  }
  return {Finding::What::BackupMismatch, path};
}

// Meant for an entry that failed: every value but NoGameExecutable is reported as a folder that
// cannot be entered.
Finding WhyNotEntered(FolderEntry entry, const std::u16string& host_folder) {
  const Finding::What what =
      entry == FolderEntry::NoGameExecutable ? Finding::What::WrongFolder : Finding::What::CannotEnterFolder;
  return {what, cp1251::FromUtf16(host_folder)};
}

std::string_view ClosingMessage(InstallResult result) {
  switch (result) {
    case InstallResult::Installed: return texts::kInstallDone;
    // The one result with an empty closing text; the finding of the same name has its message in
    // Text.
    case InstallResult::AlreadyInstalled: return {};
    case InstallResult::InUse: return texts::kInstallInUse;
    case InstallResult::Failed:
    // Both end in the general failure text; the lack of permission is told apart only by the
    // NotElevated finding.
    case InstallResult::NotPermitted: break;
  }
  return texts::kInstallFailed;
}

// Only the results whose text differs between window and terminal go through Words; the others
// read the same in both.
std::string_view ClosingMessage(RemoveResult result, Phrasing phrasing) {
  switch (result) {
    case RemoveResult::Removed: return texts::kRemoveDone;
    case RemoveResult::NothingInstalled: return texts::kNothingToRemove;
    case RemoveResult::NothingChanged:
      return Words(phrasing, texts::kRemoveNothingChanged, texts::terminal::kRemoveNothingChanged);
    case RemoveResult::NotPermitted:
      return Words(phrasing, texts::kRemoveNotPermitted, texts::terminal::kRemoveNotPermitted);
    case RemoveResult::Unfinished: return Words(phrasing, texts::kRemoveUnfinished, texts::terminal::kRemoveUnfinished);
    case RemoveResult::InUse: return texts::kRemoveInUse;
    case RemoveResult::LeftInUse:
      return Words(phrasing, texts::kRemoveLeftInUse, texts::terminal::kRemoveLeftInUse);
    // Shares the failure text with any value not listed.
    case RemoveResult::NoWayBack: break;
  }
  return texts::kRemoveFailed;
}
