#include "test_env.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "cp1251.h"

TestEnv::TestEnv(std::map<int, fixture::Bytes> sets)
    : sets_(std::move(sets)), posix_(Views(sets_)), faults_(posix_) {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) previous_directory_ = cwd;
  posix_.SetCurrentDirectory(cp1251::Utf8ToUtf16(folder.root()));
}

TestEnv::~TestEnv() {
  if (!previous_directory_.empty()) posix_.SetCurrentDirectory(cp1251::Utf8ToUtf16(previous_directory_));
}

std::map<int, ByteView> TestEnv::Views(const std::map<int, fixture::Bytes>& sets) {
  std::map<int, ByteView> views;
  for (const auto& [number, bytes] : sets) views[number] = ByteView{bytes.data(), bytes.size()};
  return views;
}

std::map<std::string, fixture::Bytes> TestEnv::Snapshot() const {
  std::map<std::string, fixture::Bytes> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.root())) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[std::filesystem::relative(entry.path(), folder.root()).string()] =
        fixture::Bytes(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

std::map<int, fixture::Bytes> ShippedSets(const std::string& sets_dir) {
  std::map<int, fixture::Bytes> sets;
  for (int number = 129; number <= 135; ++number) {
    std::string path = sets_dir + "/set" + std::to_string(number) + ".bin";
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing " + path);
    sets[number] = fixture::Bytes(std::istreambuf_iterator<char>(in), {});
  }
  return sets;
}
