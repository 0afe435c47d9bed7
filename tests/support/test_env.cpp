/*
 * Sets up a scratch game folder and a lock folder, makes them the current ones, and puts the
 * earlier settings back on destruction. The environment variable belongs to the whole process, so
 * two of these objects in one process must be nested, not overlap. Calls from the core enter at
 * the fault injector and go on to the host, which answers look-ups of embedded data from sets_.
 */
#include "test_env.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "cp1251.h"

TestEnv::TestEnv(std::map<int, fixture::Bytes> sets)
    : sets_(std::move(sets)), posix_(sets_), faults_(posix_) {
  char cwd[PATH_MAX];
  // If this fails the name stays empty, and the destructor then leaves the current directory
  // alone.
  if (getcwd(cwd, sizeof cwd)) previous_directory_ = cwd;
  if (const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR")) {
    // Tells a variable that was set but empty from one that was not set, so that the destructor
    // restores the right one.
    had_runtime_dir_ = true;
    previous_runtime_dir_ = runtime_dir;
  }
  setenv("XDG_RUNTIME_DIR", lock_folder_.root().c_str(), 1);
  posix_.SetCurrentDirectory(cp1251::Utf8ToUtf16(folder.root()));
}

TestEnv::~TestEnv() {
  had_runtime_dir_ ? setenv("XDG_RUNTIME_DIR", previous_runtime_dir_.c_str(), 1)
                   : unsetenv("XDG_RUNTIME_DIR");
  if (!previous_directory_.empty()) posix_.SetCurrentDirectory(cp1251::Utf8ToUtf16(previous_directory_));
}

std::optional<ByteView> TestEnv::Host::EmbeddedData(int number) {
  auto it = sets_.find(number);
  if (it == sets_.end()) return std::nullopt;
  // The view points into sets_ itself: it holds only until a test changes or erases that set.
  return ByteView{it->second.data(), it->second.size()};
}

std::map<std::string, fixture::Bytes> TestEnv::Snapshot() const {
  std::map<std::string, fixture::Bytes> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.root())) {
    if (!entry.is_regular_file()) continue;
    files[std::filesystem::relative(entry.path(), folder.root()).string()] =
        fixture::ReadHostFile(entry.path().string());
  }
  return files;
}

std::map<int, fixture::Bytes> ShippedSets(const std::string& sets_dir) {
  std::map<int, fixture::Bytes> sets;
  for (int number = 129; number <= 135; ++number) {
    sets[number] = fixture::ReadHostFile(sets_dir + "/set" + std::to_string(number) + ".bin");
  }
  return sets;
}

ArchiveStatus StatusOf(const std::vector<ArchiveReport>& reports, const std::string& path) {
  for (const ArchiveReport& r : reports)
    if (r.path == path) return r.status;
  return ArchiveStatus::Absent;
}

ArchiveStatus StatusOf(Platform& platform, const std::string& path) { return StatusOf(GameStatus(platform), path); }

std::string MismatchMessage(const std::string& shown_path) {
  return cp1251::FromUtf16(u"Файл бэкапа не соответствует файлу игры!\r\nАрхив ") + shown_path +
         cp1251::FromUtf16(u": его бэкап ") + shown_path + cp1251::FromUtf16(u".jbak не возвращает оригинал этого архива.");
}
