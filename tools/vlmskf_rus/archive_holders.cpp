#include "archive_holders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <utility>

#include "catalogue.h"
#include "cp1251.h"
#include "tool_texts.h"

namespace {

using Clock = std::chrono::steady_clock;
using FileId = std::pair<dev_t, ino_t>;

// How long a look through /proc may take: on a desktop with a browser and
// an IDE open it stats about a hundred thousand descriptors, some 0.75 s.
constexpr auto kLookTime = std::chrono::seconds(2);
// The text that tells of it says "секунды", the word for 2 to 4.
static_assert(kLookTime.count() >= 2 && kLookTime.count() <= 4);
// Another program of ours, turned away by the folder lock this tool holds,
// has the game data archive open for a moment: the tool itself for
// microseconds, our executable under Wine through its server for longer.
// A hold counts once it has lasted this long. Where the lease is refused,
// the kernel is asked again every kHoldLook; the look through /proc, which
// cannot ask again cheaply, sees a Wine server's hold twice, this far
// apart.
constexpr auto kHoldLasts = std::chrono::seconds(1);
constexpr auto kHoldLook = std::chrono::milliseconds(20);
// The game's file name, without the separator before it.
constexpr const char* kGameFile = catalogue::kGameExecutable + 1;

struct Archive {
  std::string path_1251;
  std::string full;  // the host's bytes, as the folder names them
  FileId id;
};

// The archives of the remove's list that are there, as files.
std::vector<Archive> ArchivesThere() {
  std::vector<Archive> archives;
  const std::string folder = std::filesystem::current_path().string();
  for (const catalogue::RemoveTarget& target : catalogue::kRemoveOrder) {
    std::string path = PosixPlatform::HostPathOnDisk(target.path);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (path.rfind("./", 0) == 0) path.erase(0, 2);
    archives.push_back({target.path, folder + "/" + path, {st.st_dev, st.st_ino}});
  }
  return archives;
}

bool IsNumber(const char* name) {
  return *name && std::all_of(name, name + std::strlen(name), [](char c) { return std::isdigit(c); });
}

// The numbers of every process, of every user; those this user may not
// look into give nothing below.
std::vector<int> Processes() {
  std::vector<int> pids;
  if (DIR* proc = ::opendir("/proc")) {
    while (dirent* entry = ::readdir(proc))
      if (IsNumber(entry->d_name)) pids.push_back(std::atoi(entry->d_name));
    ::closedir(proc);
  }
  return pids;
}

// The first of ids open in the descriptor table at fds (/proc/PID/fd or
// /proc/PID/task/TID/fd); the process may end or close it meanwhile.
const Archive* OpenIn(const std::string& fds, const std::map<FileId, const Archive*>& ids) {
  DIR* dir = ::opendir(fds.c_str());
  if (!dir) return nullptr;
  const Archive* held = nullptr;
  while (dirent* entry = ::readdir(dir)) {
    struct stat st;
    if (entry->d_name[0] == '.' || ::stat((fds + "/" + entry->d_name).c_str(), &st) != 0) continue;
    if (auto it = ids.find({st.st_dev, st.st_ino}); it != ids.end()) {
      held = it->second;
      break;
    }
  }
  ::closedir(dir);
  return held;
}

// The first of ids that the process maps, its descriptor closed or not.
const Archive* MappedBy(int pid, const std::map<FileId, const Archive*>& ids) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    unsigned major = 0, minor = 0;
    unsigned long inode = 0;
    if (std::sscanf(line.c_str(), "%*s %*s %*s %x:%x %lu", &major, &minor, &inode) != 3 || inode == 0) continue;
    if (auto it = ids.find({makedev(major, minor), inode}); it != ids.end()) return it->second;
  }
  return nullptr;
}

// A thread with a descriptor table of its own (unshare(CLONE_FILES)) is
// seen only in its own task.
const Archive* OpenInTasks(int pid, const std::map<FileId, const Archive*>& ids) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (!dir) return nullptr;
  const Archive* held = nullptr;
  while (dirent* entry = ::readdir(dir)) {
    if (!IsNumber(entry->d_name) || std::atoi(entry->d_name) == pid) continue;
    if ((held = OpenIn(tasks + "/" + entry->d_name + "/fd", ids))) break;
  }
  ::closedir(dir);
  return held;
}

std::string CommandName(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

bool IsWineServer(const std::string& name) {
  // Wine's own builds name it "wineserver32" or "wineserver64".
  return name.rfind("wineserver", 0) == 0;
}

uid_t OwnerOf(int pid) {
  struct stat st;
  return ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0 ? st.st_uid : uid_t(-1);
}

// Whether one of the process's arguments names the game's executable: a
// Windows program under Wine shows its Windows path there, the loader that
// starts it the path it was given.
bool RunsTheGame(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  for (std::string arg; std::getline(in, arg, '\0');) {
    const size_t slash = arg.find_last_of("/\\");
    const std::string name = arg.substr(slash == std::string::npos ? 0 : slash + 1);
    if (::strcasecmp(name.c_str(), kGameFile) == 0) return true;
  }
  return false;
}

// What a Wine server holds, one of its Windows programs holds: the game,
// when a process of the server's user runs it.
ArchiveHolder WindowsProgramOf(int server) {
  const uid_t user = OwnerOf(server);
  for (int pid : Processes())
    if (pid != server && OwnerOf(pid) == user && RunsTheGame(pid))
      return {pid, kGameFile, true};
  return {server, "", true};
}

struct Found {
  const Archive* archive = nullptr;
  std::optional<ArchiveHolder> holder;
  bool finished = true;
};

// A process that has one of archives open or mapped, looked for until
// deadline: open descriptors first, then mappings, then the tables of
// threads of their own. A program is named before a Wine server, which
// holds whatever its programs hold.
Found LookThroughProcesses(const std::vector<const Archive*>& archives, Clock::time_point deadline) {
  std::map<FileId, const Archive*> ids;
  for (const Archive* archive : archives) ids[archive->id] = archive;
  const std::vector<int> pids = Processes();
  const int self = ::getpid();
  Found server;
  const auto look = [&](auto&& held_by) -> std::optional<Found> {
    for (int pid : pids) {
      if (Clock::now() > deadline) return Found{server.archive, server.holder, false};
      if (pid == self) continue;
      const Archive* archive = held_by(pid);
      if (!archive) continue;
      const std::string name = CommandName(pid);
      if (!IsWineServer(name)) return Found{archive, ArchiveHolder{pid, name}, true};
      if (!server.archive) server = {archive, ArchiveHolder{pid, name}, true};
    }
    return std::nullopt;
  };
  const std::string proc = "/proc/";
  if (auto found = look([&](int pid) { return OpenIn(proc + std::to_string(pid) + "/fd", ids); })) return *found;
  if (auto found = look([&](int pid) { return MappedBy(pid, ids); })) return *found;
  if (auto found = look([&](int pid) { return OpenInTasks(pid, ids); })) return *found;
  if (server.holder) server.holder = WindowsProgramOf(server.holder->pid);
  return server;
}

}  // namespace

ArchivesChecked CheckArchives(PosixPlatform& platform) {
  ArchivesChecked checked;
  const std::vector<Archive> archives = ArchivesThere();
  std::vector<const Archive*> refused, unleased;
  for (const Archive& archive : archives) {
    PosixPlatform::WriteLease lease = platform.LeaseForWriting(archive.path_1251);
    switch (lease.state) {
      case PosixPlatform::WriteLease::State::Held: checked.leases.push_back(std::move(lease.hold)); break;
      case PosixPlatform::WriteLease::State::Refused: refused.push_back(&archive); break;
      case PosixPlatform::WriteLease::State::Unavailable:
        if (unleased.empty()) {
          checked.unleased = archive.full;
          checked.lease_error = lease.error;
        }
        unleased.push_back(&archive);
        break;
      // The install and the remove tell it where they meet it.
      case PosixPlatform::WriteLease::State::NotOpened: break;
    }
  }

  // Asked again at no cost, for as long as a hold must last to count.
  for (const auto until = Clock::now() + kHoldLasts; !refused.empty() && Clock::now() < until;) {
    std::this_thread::sleep_for(kHoldLook);
    std::erase_if(refused, [&](const Archive* archive) {
      PosixPlatform::WriteLease lease = platform.LeaseForWriting(archive->path_1251);
      if (lease.state != PosixPlatform::WriteLease::State::Held) return false;
      checked.leases.push_back(std::move(lease.hold));
      return true;
    });
  }
  if (!refused.empty()) {
    // Refused all the same when the holder is not found: the kernel has
    // seen another open file of the archive.
    const Found found = LookThroughProcesses(refused, Clock::now() + kLookTime);
    checked.held = found.archive ? found.archive->full : refused.front()->full;
    checked.holder = found.holder;
    return checked;
  }

  if (!unleased.empty()) {
    const auto deadline = Clock::now() + kLookTime;
    Found found = LookThroughProcesses(unleased, deadline);
    if (found.holder && found.holder->windows_program) {
      std::this_thread::sleep_for(kHoldLasts);
      found = LookThroughProcesses(unleased, deadline + kHoldLasts);
    }
    checked.look_finished = found.finished;
    if (found.archive) {
      checked.held = found.archive->full;
      checked.holder = found.holder;
    }
  }
  return checked;
}

std::string WhatTheLookFound(const ArchivesChecked& checked) {
  const auto u8 = [](std::string_view text_1251) { return cp1251::ToUtf8(text_1251); };
  if (!checked.held.empty()) {
    std::string text = u8(tool_texts::kHeldFile) + cp1251::Shown(checked.held);
    if (!checked.holder) text += u8(tool_texts::kHeldByUnknown);
    else if (checked.holder->windows_program && checked.holder->name.empty()) text += u8(tool_texts::kHeldByWindows);
    else
      text += u8(tool_texts::kHeldBy) + checked.holder->name + u8(tool_texts::kHeldPid) +
              std::to_string(checked.holder->pid) + ")";
    return text + u8(tool_texts::kHeldEnd) + "\n";
  }
  if (checked.unleased.empty()) return {};
  std::string text = u8(tool_texts::kUnleased) + cp1251::Shown(checked.unleased) + u8(tool_texts::kUnleasedCode) +
                     std::to_string(checked.lease_error) + u8(tool_texts::kUnleasedEnd);
  if (!checked.look_finished)
    text += u8(tool_texts::kLookUnfinished) + std::to_string(kLookTime.count()) + u8(tool_texts::kLookUnfinishedEnd);
  return text + "\n";
}
