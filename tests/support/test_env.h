#pragma once

#include <map>
#include <string>

#include "fault_platform.h"
#include "game_fixture.h"
#include "posix_platform.h"

// A game folder made current, with the platform the core sees: the real
// POSIX host behind a fault injector that also records the messages.
class TestEnv {
 public:
  explicit TestEnv(std::map<int, fixture::Bytes> sets);
  ~TestEnv();

  fixture::GameFolder folder;
  FaultPlatform& platform() { return faults_; }
  std::map<int, fixture::Bytes>& sets() { return sets_; }

  // Everything in the folder, path by path, to compare states.
  std::map<std::string, fixture::Bytes> Snapshot() const;

 private:
  static std::map<int, ByteView> Views(const std::map<int, fixture::Bytes>& sets);

  std::map<int, fixture::Bytes> sets_;
  PosixPlatform posix_;
  FaultPlatform faults_;
  std::string previous_directory_;
};

// The sets the build packed from the shipped translation.
std::map<int, fixture::Bytes> ShippedSets(const std::string& sets_dir);
