#pragma once

// vlmskf-rus run as players, translators and scripts run it: a separate
// process, judged by its exit status and its two output streams. For the
// tool's tests; VLMSKF_RUS is the tool the build made.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game_fixture.h"

extern char** environ;

namespace tool_run {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// How a run is started besides its arguments.
struct Launch {
  std::vector<std::string> prefix;     // a program that runs the tool, with its arguments
  std::vector<std::string> variables;  // set in the environment over the test's own
  std::string cwd;                     // where it starts
  int out = -1;                        // standard output, else a file that Run reads
  std::string tool = VLMSKF_RUS;       // the program run
};

// Standard output and error go to the files out and err, unless launch.out
// gives standard output; -1 when it does not start.
inline pid_t Spawn(const std::vector<std::string>& args, const Launch& launch, const std::string& out,
                   const std::string& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (launch.out >= 0) posix_spawn_file_actions_adddup2(&actions, launch.out, 1);
  else posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, launch.cwd.c_str());
  std::vector<char*> argv;
  for (const std::string& a : launch.prefix) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(const_cast<char*>(launch.tool.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> variables = launch.variables;
  for (char** v = environ; *v; ++v) {
    const std::string_view variable = *v;
    bool overridden = false;
    for (const std::string& mine : launch.variables)
      overridden |= variable.substr(0, variable.find('=') + 1) == mine.substr(0, mine.find('=') + 1);
    if (!overridden) variables.emplace_back(variable);
  }
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit status, or -1 when it did not end by itself.
inline int Wait(pid_t pid) {
  int status;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

// A whole run, its streams caught in files inside scratch.
inline Outcome Run(const std::vector<std::string>& args, const Launch& launch, const std::string& scratch) {
  const std::string out = scratch + "/.out", err = scratch + "/.err";
  Outcome outcome;
  outcome.status = Wait(Spawn(args, launch, out, err));
  const auto text = [](const std::string& path) {
    const fixture::Bytes bytes = fixture::ReadHostFile(path);
    return std::string(bytes.begin(), bytes.end());
  };
  if (launch.out < 0) outcome.out = text(out);
  outcome.err = text(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return outcome;
}

}  // namespace tool_run
