#pragma once

#include "win32_api.h"

#include <string>
#include <utility>

// The running program's own file: the folder it stands in, and starting it
// once more with the administrator's rights.
namespace ui {

// Without a closing backslash, as a picked file's folder is taken.
std::u16string OwnFolder();

// A program this one started; its handle goes with the object.
class StartedProgram {
 public:
  explicit StartedProgram(HANDLE process) : process_(process) {}
  ~StartedProgram();
  StartedProgram(StartedProgram&& other) noexcept : process_(std::exchange(other.process_, nullptr)) {}
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  bool started() const { return process_ != nullptr; }
  // Waits as long as it runs; its exit status.
  DWORD WaitForExit() const;

 private:
  HANDLE process_;
};

// This program's file, started with the administrator's rights on
// command_tail, with folder as its current directory (an elevated program
// would otherwise start in the system folder). Windows asks the player
// first, over owner; not started when the player declines there or
// elevation fails.
StartedProgram StartAsAdministrator(HWND owner, const std::u16string& command_tail,
                                    const std::u16string& folder);

}  // namespace ui
