#include <gtest/gtest.h>

#include <cstdio>

#include "archive_check.h"
#include "install.h"
#include "test_env.h"

namespace {

const char* const kArchives[] = {fixture::kGameData, fixture::kSystemData, fixture::kDlc6};

struct Sweep {
  Fault fault;
  const char* name;
};

class InstallFaultSweep : public ::testing::TestWithParam<Sweep> {};

// Whatever single host operation fails, and wherever the disk fills, each
// archive ends either untouched without a backup or fully patched beside a
// backup that leads back to the original.
TEST_P(InstallFaultSweep, EveryArchiveIsWholeAfterAnyFault) {
  int runs = 0;
  for (int k = 1;; ++k) {
    TestEnv env{ShippedSets(SETS_DIR)};
    env.folder.AddGame(true);
    std::map<std::string, fixture::Bytes> originals;
    for (const char* path : kArchives) originals[path] = env.folder.Read(path);

    env.platform().Arm(GetParam().fault, k);
    InstallResult result = InstallResult::Failed;
    bool raised = false;
    try {
      result = InstallTranslation(env.platform());
    } catch (const FileError&) {
      raised = true;
    }
    if (!env.platform().fired()) {
      EXPECT_EQ(result, InstallResult::Installed);
      for (const char* path : kArchives)
        EXPECT_EQ(Classify(env.folder, path, originals[path]), ArchiveState::Patched) << path;
      break;
    }
    ++runs;
    int patched = 0;
    for (const char* path : kArchives) {
      ArchiveState state = Classify(env.folder, path, originals[path]);
      EXPECT_NE(state, ArchiveState::Broken) << GetParam().name << " at " << k << ": " << path;
      if (state == ArchiveState::Patched) ++patched;
    }
    // A fault that the install did not notice must not pass for success;
    // a failed look-up of the DLC archive only means it is left out.
    if (result == InstallResult::Installed && !raised) EXPECT_GE(patched, 2) << k;
  }
  EXPECT_GT(runs, 15);
  RecordProperty("faults_injected", runs);
  std::printf("%s: %d faults injected\n", GetParam().name, runs);
}

INSTANTIATE_TEST_SUITE_P(Faults, InstallFaultSweep,
                         ::testing::Values(Sweep{Fault::Fail, "failed operation"},
                                           Sweep{Fault::ShortWrite, "short write"}),
                         [](const auto& info) { return std::string(info.param.fault == Fault::Fail ? "FailedOperation" : "ShortWrite"); });

}  // namespace
