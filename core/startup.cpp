#include "startup.h"

#include "closing_message.h"
#include "enter_folder.h"
#include "game_folder_lock.h"
#include "install.h"
#include "report_failures.h"

ExitCode ExitCodeOf(InstallResult result) {
  switch (result) {
    case InstallResult::Installed: return ExitCode::Done;
    case InstallResult::AlreadyInstalled: return ExitCode::AlreadyInstalled;
    case InstallResult::Failed:
    case InstallResult::NotPermitted:
    case InstallResult::InUse: break;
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
    Tell(platform_, {Finding::What::AlreadyRunning});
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
    Tell(platform_, WhyNotEntered(entry, folder));
    return ExitCode::WrongPath;
  }
  // Another program at work in the folder ends the run as already running.
  const GameFolderLock lock(platform_);
  const HeldFolderLock* held = lock.held();
  if (!held) {
    const Finding why = lock.WhyNotHeld();
    Tell(platform_, why);
    return why.what == Finding::What::LockHeldElsewhere ? ExitCode::AlreadyRunning : ExitCode::Failed;
  }
  ExitCode exit_code = ExitCode::Failed;
  RunReported(platform_, [&] { exit_code = ExitCodeOf(InstallTranslation(platform_, *held)); });
  return exit_code;
}
