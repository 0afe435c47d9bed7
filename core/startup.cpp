#include "startup.h"

#include "catalogue.h"
#include "enter_folder.h"
#include "game_folder_lock.h"
#include "install.h"
#include "report_failures.h"
#include "texts.h"

std::u16string FolderFromArgument(std::u16string argument) {
  if (!argument.empty() && argument.front() == u'"') {
    argument.pop_back();
    if (!argument.empty()) argument.erase(0, 1);
  }
  return argument;
}

CVlmSkf_rusApp::CVlmSkf_rusApp(Platform& platform, std::function<void()> run_main_window)
    : platform_(platform), run_main_window_(std::move(run_main_window)) {}

bool CVlmSkf_rusApp::InitInstance(const std::u16string& command_tail) {
  if (!platform_.AcquireSingleInstanceLock(kSingleInstanceMutex)) {
    platform_.Message(texts::kAlreadyRunning);
    exit_code_ = ExitCode::AlreadyRunning;
    return false;
  }
  if (!platform_.PrepareWindowing()) {
    exit_code_ = ExitCode::NoWindowing;
    return false;
  }
  if (!command_tail.empty()) {
    InstallInto(command_tail);
    return false;
  }
  run_main_window_();
  exit_code_ = ExitCode::Installed;
  return false;
}

void CVlmSkf_rusApp::InstallInto(const std::u16string& argument) {
  const std::u16string folder = FolderFromArgument(argument);
  if (!platform_.FileExists(folder + catalogue::kGameExecutableW)) {
    platform_.Message(texts::kWrongPath);
    exit_code_ = ExitCode::WrongPath;
    return;
  }
  // Refused like a wrong path: the folder the program was started in may
  // hold a game too, and must not be installed into in its place.
  if (!EnterFolder(platform_, folder)) {
    exit_code_ = ExitCode::WrongPath;
    return;
  }
  // Taken here as well as by the install, which takes it again, so that
  // another program at work in the folder ends the run as already running.
  const GameFolderLock lock(platform_);
  if (!lock.taken()) {
    const bool held = lock.state() == FolderLock::State::HeldElsewhere;
    exit_code_ = held ? ExitCode::AlreadyRunning : ExitCode::Failed;
    return;
  }
  exit_code_ = ExitCode::Failed;
  RunReported(platform_, [&] {
    switch (InstallTranslation(platform_)) {
      case InstallResult::Installed: exit_code_ = ExitCode::Installed; break;
      case InstallResult::AlreadyInstalled: exit_code_ = ExitCode::AlreadyInstalled; break;
      case InstallResult::Failed:
      case InstallResult::NotPermitted: break;
    }
  });
}
