#include "archive_holders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

#include "catalogue.h"
#include "posix_platform.h"

namespace {

using FileId = std::pair<dev_t, ino_t>;

// The numbers of the processes of this user, lowest first.
std::vector<int> OwnProcesses() {
  std::vector<int> pids;
  DIR* proc = ::opendir("/proc");
  if (!proc) return pids;
  const uid_t user = ::geteuid();
  while (dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(c); }))
      continue;
    struct stat st;
    if (::stat(("/proc/" + name).c_str(), &st) == 0 && st.st_uid == user) pids.push_back(std::stoi(name));
  }
  ::closedir(proc);
  std::sort(pids.begin(), pids.end());
  return pids;
}

// The first file of ids that the process has open; the process may end
// or close it meanwhile, and then holds nothing.
const std::string* HeldFile(int pid, const std::map<FileId, std::string>& ids) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(fds.c_str());
  if (!dir) return nullptr;
  const std::string* held = nullptr;
  while (dirent* entry = ::readdir(dir)) {
    struct stat st;
    if (entry->d_name[0] == '.' || ::stat((fds + "/" + entry->d_name).c_str(), &st) != 0) continue;
    auto it = ids.find({st.st_dev, st.st_ino});
    if (it != ids.end()) {
      held = &it->second;
      break;
    }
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

}  // namespace

namespace {

bool IsWineServer(const ArchiveHolder& holder) {
  // Wine's own builds name it "wineserver32" or "wineserver64".
  return holder.name.rfind("wineserver", 0) == 0;
}

std::optional<ArchiveHolder> LookOnce(const std::map<FileId, std::string>& ids) {
  std::optional<ArchiveHolder> server;
  for (int pid : OwnProcesses()) {
    if (pid == ::getpid()) continue;
    const std::string* archive = HeldFile(pid, ids);
    if (!archive) continue;
    ArchiveHolder holder{pid, CommandName(pid), *archive};
    if (!IsWineServer(holder)) return holder;
    if (!server) server = holder;
  }
  return server;
}

}  // namespace

std::optional<ArchiveHolder> FindArchiveHolder() {
  std::map<FileId, std::string> ids;
  const std::string folder = std::filesystem::current_path().string();
  for (const catalogue::RemoveTarget& target : catalogue::kRemoveOrder) {
    std::string path = PosixPlatform::HostPathOnDisk(target.path);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (path.rfind("./", 0) == 0) path.erase(0, 2);
    ids[{st.st_dev, st.st_ino}] = folder + "/" + path;
  }
  if (ids.empty()) return std::nullopt;
  // A Wine server alone holds an archive while a Windows program opens it
  // and takes its lock: our executable, turned away by the lock this tool
  // holds, lets go at once. Such a hold counts only once it has lasted.
  std::optional<ArchiveHolder> holder = LookOnce(ids);
  for (int look = 0; look < 50 && holder && IsWineServer(*holder); ++look) {
    ::usleep(20'000);
    holder = LookOnce(ids);
  }
  return holder;
}
