#pragma once

#include <map>
#include <string>
#include <vector>

#include "fault_platform.h"
#include "game_fixture.h"
#include "game_status.h"
#include "posix_platform.h"
#include "restore.h"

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
  // Serves the sets as they are at each look-up, so a test can change them.
  class Host : public PosixPlatform {
   public:
    explicit Host(const std::map<int, fixture::Bytes>& sets) : sets_(sets) {}
    std::optional<ByteView> EmbeddedData(int number) override;

   private:
    const std::map<int, fixture::Bytes>& sets_;
  };

  // The single-instance lock lives in XDG_RUNTIME_DIR; a folder of the
  // test's own keeps tests that run side by side from taking each other's.
  fixture::GameFolder lock_folder_;
  std::string previous_runtime_dir_;
  bool had_runtime_dir_ = false;
  std::map<int, fixture::Bytes> sets_;
  Host posix_;
  FaultPlatform faults_;
  std::string previous_directory_;
};

// What the player reads of a backup that does not lead its archive back,
// the archive's shown path ("data\\GAME00000.pac") given, in Windows-1251.
std::string MismatchMessage(const std::string& shown_path);

// The sets the build packed from the shipped translation.
std::map<int, fixture::Bytes> ShippedSets(const std::string& sets_dir);

// What the status says of the archive at path; Absent when it names none.
ArchiveStatus StatusOf(const std::vector<ArchiveReport>& reports, const std::string& path);
ArchiveStatus StatusOf(Platform& platform, const std::string& path);
