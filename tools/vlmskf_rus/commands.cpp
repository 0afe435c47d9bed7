#include "commands.h"

#include <filesystem>
#include <iostream>
#include <sstream>

#include "archive_holders.h"
#include "closing_message.h"
#include "cp1251.h"
#include "embedded_sets.h"
#include "enter_folder.h"
#include "game_folder_lock.h"
#include "game_status.h"
#include "install.h"
#include "report_failures.h"
#include "restore.h"
#include "set_check.h"
#include "startup.h"
#include "tool_texts.h"

namespace commands {

namespace {

std::string U8(std::string_view text_1251) { return cp1251::ToUtf8(text_1251); }

// A failure of the tool's own, on standard error beside the platform's
// messages; the quoted part is UTF-8 as given, whatever the code page holds.
void Fail(std::string_view before_1251, std::string_view quoted, const std::string& after_utf8) {
  std::cerr << U8(before_1251) << quoted << after_utf8 << std::endl;
}

// What install and remove do before they change anything: enter the
// folder, take its lock, which keeps out every other program of ours at
// work in this game folder and no other, and ask whether another program
// has an archive open, whose leases checked then holds for the run. The
// exit status that ends the run, if any; held is the one for an archive
// held.
std::optional<ExitCode> Prepare(PosixPlatform& platform, const std::u16string& folder,
                                std::optional<GameFolderLock>& lock, ArchivesChecked& checked, ExitCode held) {
  if (!EnterGame(platform, folder)) return ExitCode::WrongPath;
  lock.emplace(platform);
  if (!lock->held()) {
    const Finding why = lock->WhyNotHeld();
    if (why.what == Finding::What::LockHeldElsewhere) {
      Tell(platform, why);
      return ExitCode::AlreadyRunning;
    }
    // The tool names the archive by its full Linux path, and the host's
    // error code beside it.
    const std::string archive = cp1251::Shown(std::filesystem::current_path().string()) + "/" + LinuxPath(why.file);
    Fail(tool_texts::kLockRefused, archive,
         U8(tool_texts::kLockRefusedCode) + std::to_string(why.host_error) + U8(tool_texts::kLockRefusedEnd));
    return ExitCode::LockRefused;
  }
  checked = CheckArchives(platform);
  std::cerr << WhatTheLookFound(checked) << std::flush;
  if (checked.held.empty()) return std::nullopt;
  return held;
}

// The closing sentence: on out when the command did what was asked.
void Close(std::string_view sentence_1251, bool success, std::ostream& out) {
  if (sentence_1251.empty()) return;
  if (success) out << U8(sentence_1251) << std::endl;
  else std::cerr << U8(sentence_1251) << std::endl;
}

// Why the file at path_1251 did not open, in a terminal's words.
std::string Reason(FileErrorKind why, const std::string& path_1251) {
  const std::string file = LinuxPath(path_1251);
  switch (why) {
    case FileErrorKind::SharingViolation:
    case FileErrorKind::LockViolation: return U8(tool_texts::kHeldByAnother);
    case FileErrorKind::AccessDenied: return U8(tool_texts::kNoRights);
    case FileErrorKind::ReadOnlyFile: return U8(tool_texts::kReadOnlyFile) + file + U8(tool_texts::kReasonEnd);
    case FileErrorKind::ReadOnlyMedium: return U8(tool_texts::kReadOnlyMedium);
    case FileErrorKind::NotAFile:
    case FileErrorKind::Link: return U8(tool_texts::kNotAFile);
    case FileErrorKind::FolderUnlisted:
      return U8(tool_texts::kFolderUnlisted) + file.substr(0, file.rfind('/')) + U8(tool_texts::kReasonEnd);
    case FileErrorKind::TooManyOpenFiles: return U8(tool_texts::kTooManyOpen);
    case FileErrorKind::HardIO: return U8(tool_texts::kDiskError);
    default: return U8(tool_texts::kNoReason);
  }
}

std::string_view StatusWords(const ArchiveReport& report) {
  switch (report.status) {
    case ArchiveStatus::Absent:
      return Needed(report) ? tool_texts::kAbsentNeeded.view() : tool_texts::kAbsent.view();
    case ArchiveStatus::Original:
      return report.installed_into ? tool_texts::kOriginal.view() : tool_texts::kLeftAlone.view();
    case ArchiveStatus::Translated: return tool_texts::kTranslated;
    case ArchiveStatus::Interrupted: return tool_texts::kInterrupted;
    case ArchiveStatus::BadBackup: return tool_texts::kBadBackup;
    case ArchiveStatus::Modified: return tool_texts::kModified;
    case ArchiveStatus::MissingArchive: return tool_texts::kMissingArchive;
    case ArchiveStatus::TranslatedWithoutBackup: return tool_texts::kTranslatedWithoutBackup;
    case ArchiveStatus::Unreadable:
    case ArchiveStatus::UnreadableBackup:
    case ArchiveStatus::Unwritable: break;
  }
  return {};
}

// The line's text after the path, UTF-8.
std::string StatusText(const ArchiveReport& report) {
  switch (report.status) {
    case ArchiveStatus::Unreadable: return U8(tool_texts::kUnreadable) + Reason(report.why, report.path);
    case ArchiveStatus::Unwritable:
      return U8(tool_texts::kUnwritable) + Reason(report.why, report.path) + U8(tool_texts::kUnwritableEnd);
    case ArchiveStatus::UnreadableBackup:
      return U8(tool_texts::kUnreadableBackup) + Reason(report.why, BackupPath(report.path)) +
             U8(tool_texts::kUnreadableBackupEnd);
    default: return U8(StatusWords(report));
  }
}

std::string_view VerdictText(GameVerdict verdict, const std::vector<ArchiveReport>& reports) {
  switch (verdict) {
    case GameVerdict::Original: return tool_texts::kVerdictOriginal;
    case GameVerdict::Translated: return tool_texts::kVerdictTranslated;
    case GameVerdict::Unfinished: return tool_texts::kVerdictUnfinished;
    case GameVerdict::NotInOrder:
      // Only what no file check mends is a file that did not open.
      for (const ArchiveReport& r : reports) {
        const bool file_check = r.status == ArchiveStatus::TranslatedWithoutBackup ||
                                r.status == ArchiveStatus::MissingArchive ||
                                r.status == ArchiveStatus::Modified ||
                                (r.status == ArchiveStatus::Absent && Needed(r));
        if (file_check) return tool_texts::kVerdictFileCheck;
      }
      return tool_texts::kVerdictNotOpened;
  }
  return {};
}

// The names scripts match on; they do not change with the wording.
const char* StatusName(ArchiveStatus status) {
  switch (status) {
    case ArchiveStatus::Absent: return "absent";
    case ArchiveStatus::Original: return "original";
    case ArchiveStatus::Translated: return "translated";
    case ArchiveStatus::Interrupted: return "interrupted";
    case ArchiveStatus::BadBackup: return "bad-backup";
    case ArchiveStatus::Modified: return "modified";
    case ArchiveStatus::Unreadable: return "unreadable";
    case ArchiveStatus::MissingArchive: return "missing-archive";
    case ArchiveStatus::UnreadableBackup: return "unreadable-backup";
    case ArchiveStatus::TranslatedWithoutBackup: return "translated-without-backup";
    case ArchiveStatus::Unwritable: return "unwritable";
  }
  return "";
}

const char* VerdictName(GameVerdict verdict) {
  switch (verdict) {
    case GameVerdict::Original: return "original";
    case GameVerdict::Translated: return "translated";
    case GameVerdict::Unfinished: return "unfinished";
    case GameVerdict::NotInOrder: return "not-in-order";
  }
  return "";
}

// UTF-8 text as a JSON string.
std::string JsonString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += {'\\', c};
    else if (static_cast<unsigned char>(c) < 0x20) quoted += "\\u00" + std::string{"0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 0xF]};
    else quoted += c;
  }
  return quoted + "\"";
}

// The catalogue's paths need no escaping.
void ReportJson(std::ostream& out, const std::vector<ArchiveReport>& reports, GameVerdict verdict) {
  out << "{\"archives\": [";
  for (size_t i = 0; i < reports.size(); ++i)
    out << (i ? ",\n" : "\n") << "  {\"path\": \"" << LinuxPath(reports[i].path) << "\", \"state\": \""
        << StatusName(reports[i].status)
        << "\", \"installed_into\": " << (reports[i].installed_into ? "true" : "false") << "}";
  out << "\n], \"verdict\": \"" << VerdictName(verdict) << "\"}\n";
}

// Replacements are named by their list and line, as the build names them.
void Report(std::ostream& out, const SetCheck& check) {
  out << U8(tool_texts::kSet) << check.set_number << ", " << LinuxPath(check.archive_path) << ": ";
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
    out << U8(tool_texts::kSkipped) << ListLine(check.set_number, s.index) << " " << U8(s.name) << "\n";
  for (const SetCheck::ByName& b : check.by_name)
    out << U8(tool_texts::kByName) << ListLine(check.set_number, b.index) << " " << U8(b.name) << " ("
        << U8(tool_texts::kStoredTarget) << b.stored_target << U8(tool_texts::kAppliedTo)
        << b.applied_to << ")\n";
}

}  // namespace

std::string LinuxPath(const std::string& path_1251) { return U8(ShownPath(path_1251, Phrasing::Terminal)); }

bool EnterGame(Platform& platform, const std::u16string& folder) {
  const std::string shown = cp1251::Shown(cp1251::Utf16ToUtf8(folder));
  switch (EnterGameFolder(platform, folder)) {
    case FolderEntry::Entered: return true;
    case FolderEntry::NoGameExecutable:
      Fail(tool_texts::kNoGameExecutable, shown, U8(tool_texts::kNoGameExecutableEnd));
      break;
    case FolderEntry::CannotList: Fail(tool_texts::kCannotList, shown, U8(tool_texts::kCannotListEnd)); break;
    case FolderEntry::CannotEnter: Fail(tool_texts::kCannotEnter, shown, U8(tool_texts::kCannotEnterEnd)); break;
  }
  return false;
}

ExitCode Install(PosixPlatform& platform, const std::u16string& folder, std::ostream& out) {
  std::optional<GameFolderLock> lock;
  ArchivesChecked checked;
  if (const std::optional<ExitCode> refused = Prepare(platform, folder, lock, checked, ExitCode::Failed))
    return *refused;
  InstallResult result = InstallResult::Failed;
  // A file error has said it all, as in the window.
  if (!RunReported(platform, [&] { result = InstallTranslation(platform, *lock->held()); })) return ExitCode::Failed;
  Close(ClosingMessage(result), result == InstallResult::Installed, out);
  return ExitCodeOf(result);
}

ExitCode Remove(PosixPlatform& platform, const std::u16string& folder, std::ostream& out) {
  std::optional<GameFolderLock> lock;
  ArchivesChecked checked;
  if (const std::optional<ExitCode> refused = Prepare(platform, folder, lock, checked, ExitCode::RemoveFailed))
    return *refused;
  RemoveResult result = RemoveResult::NoWayBack;
  if (!RunReported(platform, [&] { result = RemoveTranslation(platform, *lock->held()); }))
    return ExitCode::RemoveFailed;
  Close(ClosingMessage(result, platform.phrasing()), RemoveSucceeded(result), out);
  return ExitCodeOf(result);
}

ExitCode Status(Platform& platform, const std::u16string& folder, std::ostream& out, bool json) {
  // With --json, what was said on standard error while the folder was
  // entered and looked at is also the JSON of a run that ended so, so that
  // a launcher reads every ending from standard output.
  std::ostringstream said;
  std::streambuf* const err = json ? std::cerr.rdbuf(said.rdbuf()) : nullptr;
  std::vector<ArchiveReport> reports;
  std::optional<ExitCode> ended;
  if (!EnterGame(platform, folder)) ended = ExitCode::WrongPath;
  else if (!RunReported(platform, [&] { reports = GameStatus(platform); })) ended = ExitCode::Failed;
  if (json) {
    std::cerr.rdbuf(err);
    std::cerr << said.str() << std::flush;
  }
  if (ended && json) {
    std::string message = said.str();
    while (!message.empty() && message.back() == '\n') message.pop_back();
    out << "{\"error\": " << JsonString(message) << ", \"exit_status\": " << int(*ended) << "}\n";
  }
  if (ended) return *ended;
  const GameVerdict verdict = Verdict(reports);
  if (json) {
    ReportJson(out, reports, verdict);
  } else {
    for (const ArchiveReport& r : reports) out << LinuxPath(r.path) << ": " << StatusText(r) << "\n";
    out << U8(VerdictText(verdict, reports)) << "\n";
  }
  const bool whole = verdict == GameVerdict::Original || verdict == GameVerdict::Translated;
  return whole ? ExitCode::Done : ExitCode::Failed;
}

ExitCode CheckSets(Platform& platform, const std::u16string& folder, std::ostream& out) {
  if (!EnterGame(platform, folder)) return ExitCode::WrongPath;
  bool applied = false;
  if (!RunReported(platform, [&] {
        const std::vector<SetCheck> checks = ::CheckSets(platform);
        for (const SetCheck& c : checks) Report(out, c);
        applied = AllApplied(checks);
      }))
    return ExitCode::Failed;
  return applied ? ExitCode::Done : ExitCode::Failed;
}

}  // namespace commands
