#pragma once

#include <functional>
#include <string>

#include "install.h"
#include "platform.h"
#include "restore.h"

// What the process tells whoever started it, the executable and
// vlmskf-rus alike; scripts rely on these (README lists them).
enum class ExitCode : int {
  Done = 0,              // installed, or the window was shown and closed; vlmskf-rus: the command did what was asked
  Failed = 1,            // the install failed, a file error stopped it, or the folder lock was refused
  AlreadyInstalled = 2,
  WrongPath = 3,         // no game executable in the folder given, or it cannot be entered
  AlreadyRunning = 4,
  NoWindowing = 5,       // the rich-edit library could not be loaded
  RemoveFailed = 6,      // vlmskf-rus remove: a restore failed or a file error stopped it
  // vlmskf-rus: the file system of the game folder would not lock the game
  // data archive, without which two copies of ours could change one game
  // at once.
  LockRefused = 7,
  UsageError = 64,       // vlmskf-rus: the command line itself was wrong, 64 as sysexits has it
};

// The exit status an install's or a remove's outcome ends the process with.
ExitCode ExitCodeOf(InstallResult result);
ExitCode ExitCodeOf(RemoveResult result);

inline constexpr char kSingleInstanceMutex[] =
    "velmoria skyforge rus lksdjfsahnmiaueoa3980a4m 3o8vmaldkjsmcao83mcaliumc8oru98,df";

// The game folder as the command line gives it: a leading double quote
// costs the argument its first and its last character.
std::u16string FolderFromArgument(std::u16string argument);

class CVlmSkf_rusApp {
 public:
  // run_main_window is the interactive branch: it returns when the main
  // window has closed.
  CVlmSkf_rusApp(Platform& platform, std::function<void()> run_main_window);

  // command_tail is the command line after the program's own name. The
  // process ends when it returns, with the status it returns.
  ExitCode InitInstance(const std::u16string& command_tail);

 private:
  ExitCode InstallInto(const std::u16string& argument);

  Platform& platform_;
  std::function<void()> run_main_window_;
};
