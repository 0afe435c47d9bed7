// The look vlmskf-rus takes before it changes a game, alone: in the game
// folder given, under the folder lock, the archives' leases taken and let
// go RUNS times. Prints the median time of one look in nanoseconds, and
// exits 1 when a look did not find every archive free.
//
//   check_archives FOLDER RUNS
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "archive_holders.h"
#include "cp1251.h"
#include "game_folder_lock.h"
#include "posix_platform.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: check_archives FOLDER RUNS\n");
    return 2;
  }
  PosixPlatform platform;
  if (!platform.SetCurrentDirectory(cp1251::Utf8ToUtf16(argv[1]))) return 2;
  GameFolderLock lock(platform);
  if (!lock.held()) return 2;
  std::vector<long long> times;
  for (int run = std::atoi(argv[2]); run > 0; --run) {
    const auto start = std::chrono::steady_clock::now();
    const ArchivesChecked checked = CheckArchives(platform);
    times.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                        .count());
    if (!checked.held.empty() || !checked.unleased.empty() || checked.leases.empty()) {
      std::fputs(WhatTheLookFound(checked).c_str(), stderr);
      return 1;
    }
  }
  if (times.empty()) return 2;
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  std::printf("%lld\n", times[times.size() / 2]);
  return 0;
}
