#include "startup.h"

#include "enter_folder.h"
#include "game_folder_lock.h"
#include "install.h"
#include "report_failures.h"
#include "texts.h"

ExitCode ExitCodeOf(InstallResult result) {
  switch (result) {
    case InstallResult::Installed: return ExitCode::Done;
    case InstallResult::AlreadyInstalled: return ExitCode::AlreadyInstalled;
    case InstallResult::Failed:
    case InstallResult::NotPermitted: break;
  }
  return ExitCode::Failed;
}

ExitCode ExitCodeOf(RemoveResult result) {
  return RemoveSucceeded(result) ? ExitCode::Done : ExitCode::RemoveFailed;
}

std::u16string FolderFromArgument(std::u16string argument) {
  if (!argument.empty() && argument.front() == u'"') {
    argument.pop_back();
    if (!argument.empty()) argument.erase(0, 1);
  }
  return argument;
}

CVlmSkf_rusApp::CVlmSkf_rusApp(Platform& platform, std::function<void()> run_main_window)
    : platform_(platform), run_main_window_(std::move(run_main_window)) {}

ExitCode CVlmSkf_rusApp::InitInstance(const std::u16string& command_tail) {
  if (!platform_.AcquireSingleInstanceLock(kSingleInstanceMutex)) {
    platform_.Message(texts::kAlreadyRunning);
    return ExitCode::AlreadyRunning;
  }
  if (!platform_.PrepareWindowing()) return ExitCode::NoWindowing;
  if (!command_tail.empty()) return InstallInto(command_tail);
  run_main_window_();
  return ExitCode::Done;
}

ExitCode CVlmSkf_rusApp::InstallInto(const std::u16string& argument) {
  const std::u16string folder = FolderFromArgument(argument);
  // A folder that cannot be entered is refused like a wrong path: the
  // folder the program was started in may hold a game too, and must not be
  // installed into in its place.
  const FolderEntry entry = EnterGameFolder(platform_, folder);
  if (entry != FolderEntry::Entered) {
    TellNotEntered(platform_, entry, folder);
    return ExitCode::WrongPath;
  }
  // Taken here as well as by the install, which takes it again, so that
  // another program at work in the folder ends the run as already running.
  const GameFolderLock lock(platform_);
  if (!lock.taken()) {
    const bool held = lock.state() == FolderLock::State::HeldElsewhere;
    return held ? ExitCode::AlreadyRunning : ExitCode::Failed;
  }
  ExitCode exit_code = ExitCode::Failed;
  RunReported(platform_, [&] { exit_code = ExitCodeOf(InstallTranslation(platform_)); });
  return exit_code;
}
