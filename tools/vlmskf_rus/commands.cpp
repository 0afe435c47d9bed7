#include "commands.h"

#include "catalogue.h"
#include "closing_message.h"
#include "cp1251.h"
#include "game_folder_lock.h"
#include "game_status.h"
#include "report_failures.h"
#include "restore.h"
#include "set_check.h"
#include "startup.h"
#include "texts.h"
#include "tool_texts.h"

namespace commands {

namespace {

int Code(ExitCode code) { return static_cast<int>(code); }

// The archive paths of the catalogue as a Linux player sees them.
std::string Shown(const std::string& path_1251) {
  std::string text = cp1251::ToUtf8(path_1251);
  for (char& c : text)
    if (c == '\\') c = '/';
  if (text.rfind("./", 0) == 0) text.erase(0, 2);
  return text;
}

// The same test the unattended install makes before it enters the folder.
bool EnterGameFolder(Platform& platform, const std::u16string& folder) {
  if (!platform.FileExists(folder + catalogue::kGameExecutableW)) {
    platform.Message(texts::kWrongPath);
    return false;
  }
  platform.SetCurrentDirectory(folder);
  return true;
}

std::string_view StatusText(ArchiveStatus status) {
  switch (status) {
    case ArchiveStatus::Absent: return tool_texts::kAbsent;
    case ArchiveStatus::Original: return tool_texts::kOriginal;
    case ArchiveStatus::Translated: return tool_texts::kTranslated;
    case ArchiveStatus::Interrupted: return tool_texts::kInterrupted;
    case ArchiveStatus::BadBackup: return tool_texts::kBadBackup;
    case ArchiveStatus::Modified: return tool_texts::kModified;
    case ArchiveStatus::Unreadable: return tool_texts::kUnreadable;
    case ArchiveStatus::MissingArchive: return tool_texts::kMissingArchive;
    case ArchiveStatus::UnreadableBackup: return tool_texts::kUnreadableBackup;
    case ArchiveStatus::TranslatedWithoutBackup: return tool_texts::kTranslatedWithoutBackup;
  }
  return {};
}

std::string U8(std::string_view text_1251) { return cp1251::ToUtf8(text_1251); }

// Replacements are counted from 1, as a translator counts the lines of a list.
void Report(std::ostream& out, const SetCheck& check) {
  out << U8(tool_texts::kSet) << check.set_number << ", " << Shown(check.archive_path) << ": ";
  if (check.archive == SetCheck::Archive::Absent) {
    out << U8(check.optional ? tool_texts::kNoArchiveOptional.view()
                             : tool_texts::kNoArchiveNeeded.view())
        << "\n";
    return;
  }
  if (check.archive == SetCheck::Archive::Unreadable) {
    out << U8(tool_texts::kArchiveUnreadable) << "\n";
    return;
  }
  if (!check.set_readable) {
    out << U8(tool_texts::kSetDamaged) << "\n";
    return;
  }
  out << U8(tool_texts::kReplacements) << check.replacements << "; " << U8(tool_texts::kAppended)
      << check.appended << "\n";
  if (check.too_large) out << "  " << U8(tool_texts::kTooLarge) << "\n";
  for (const SetCheck::Skipped& s : check.skipped)
    out << U8(tool_texts::kSkipped) << "#" << s.index + 1 << " " << U8(s.name) << "\n";
  for (const SetCheck::ByName& b : check.by_name)
    out << U8(tool_texts::kByName) << "#" << b.index + 1 << " " << U8(b.name) << " ("
        << U8(tool_texts::kStoredTarget) << b.stored_target << U8(tool_texts::kAppliedTo)
        << b.applied_to << ")\n";
}

}  // namespace

int Install(Platform& platform, const std::u16string& folder) {
  // Quoted, the folder comes out of the unattended install's quote rule
  // exactly as given, whatever its first and last characters.
  CVlmSkf_rusApp app(platform, [] {});
  app.InitInstance(u"\"" + folder + u"\"");
  return Code(app.exit_code());
}

int Remove(Platform& platform, const std::u16string& folder) {
  if (!platform.AcquireSingleInstanceLock(kSingleInstanceMutex)) {
    platform.Message(texts::kAlreadyRunning);
    return Code(ExitCode::AlreadyRunning);
  }
  if (!EnterGameFolder(platform, folder)) return Code(ExitCode::WrongPath);
  // Taken here as well as by the remove, which takes it again, so that
  // another program at work in the folder ends the run as already running.
  const GameFolderLock lock(platform);
  if (!lock.taken()) return Code(ExitCode::AlreadyRunning);
  RemoveResult result = RemoveResult::NoWayBack;
  if (!RunReported(platform, [&] { result = RemoveTranslation(platform); }))
    return Code(ExitCode::RemoveFailed);
  // The window's Remove button reports its outcome in these words.
  platform.Message(ClosingMessage(result));
  const bool done = result == RemoveResult::Removed || result == RemoveResult::NothingInstalled;
  return done ? 0 : Code(ExitCode::RemoveFailed);
}

int Status(Platform& platform, const std::u16string& folder, std::ostream& out) {
  if (!EnterGameFolder(platform, folder)) return Code(ExitCode::WrongPath);
  bool in_order = false;
  if (!RunReported(platform, [&] {
        const std::vector<ArchiveReport> reports = GameStatus(platform);
        for (const ArchiveReport& r : reports)
          out << Shown(r.path) << ": " << U8(StatusText(r.status)) << "\n";
        in_order = AllInOrder(reports);
      }))
    return Code(ExitCode::Failed);
  return in_order ? 0 : Code(ExitCode::Failed);
}

int CheckSets(Platform& platform, const std::u16string& folder, std::ostream& out) {
  if (!EnterGameFolder(platform, folder)) return Code(ExitCode::WrongPath);
  bool applied = false;
  if (!RunReported(platform, [&] {
        const std::vector<SetCheck> checks = ::CheckSets(platform);
        for (const SetCheck& c : checks) Report(out, c);
        applied = AllApplied(checks);
      }))
    return Code(ExitCode::Failed);
  return applied ? 0 : Code(ExitCode::Failed);
}

}  // namespace commands
