#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cp1251.h"
#include "locked_run.h"
#include "patch_one.h"
#include "restore.h"
#include "test_env.h"

// A table larger than the pieces in which the remove reads a backup's new
// header beside the archive's (about 1 MiB of whole records): what the
// remove decides must not depend on where a piece ends.
namespace {

using fixture::Bytes;

constexpr char kPath[] = ".\\data\\GAME00000.pac";
constexpr char kBackup[] = ".\\data\\GAME00000.pac.jbak";
constexpr uint32_t kEntries = 8000;  // a header of 2.3 MB: three pieces
constexpr size_t kHeader = 20 + size_t(288) * kEntries;
// Records in the first, the second and the last piece; 3641 records make a
// piece.
constexpr uint32_t kReplaced[] = {1, 4000, 7999};

size_t Record(uint32_t number) { return 20 + size_t(288) * number; }

class LargeBackup : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<fixture::Entry> entries;
    for (uint32_t i = 0; i < kEntries; ++i) entries.push_back({"e\\" + std::to_string(i), Bytes(3, uint8_t(i))});
    original = fixture::MakeArchive(entries, 7);
    std::vector<fixture::Replacement> set;
    for (uint32_t n : kReplaced) set.push_back({n, "e\\" + std::to_string(n), Bytes(9, uint8_t(0xC0 + n % 32))});
    env.folder.Write(kPath, original);
    ASSERT_TRUE(PatchOne(env.platform(), kPath, fixture::MakeSet(set)));
    patched = env.folder.Read(kPath);
    backup = env.folder.Read(kBackup);
    ASSERT_EQ(backup.size(), 12 + 2 * kHeader + 40);
  }

  // The patched archive whose header is new up to `at` and old after it,
  // as a header write cut short there leaves it.
  Bytes CutAt(size_t at) const {
    Bytes a = patched;
    std::copy(original.begin() + at, original.begin() + kHeader, a.begin() + at);
    return a;
  }

  TestEnv env{{}};
  Bytes original, patched, backup;
};

TEST_F(LargeBackup, TheRemoveDecidesAsForASmallTableWhereverAPieceEnds) {
  const std::string mismatch = MismatchMessage("data\\GAME00000.pac");
  struct Case {
    const char* name;
    std::function<void(Bytes& archive, Bytes& backup)> make;
    bool restored;
  };
  const Case cases[] = {
      {"as the install left it", [](Bytes&, Bytes&) {}, true},
      {"the header write cut inside a replaced record of the second piece",
       [&](Bytes& a, Bytes&) { a = CutAt(Record(4000) + 272 + 6); }, true},
      {"the header write cut inside the last piece", [&](Bytes& a, Bytes&) { a = CutAt(Record(7999) + 280); },
       true},
      // Neither old nor new: the remove must not write the old header over it.
      {"a byte of the second piece's records neither old nor new",
       [&](Bytes& a, Bytes&) {
         a = CutAt(Record(4000) + 272 + 6);
         a[Record(4000) + 272 + 2] ^= 0x55;
       },
       false},
      {"a name in the third piece changed in the archive",
       [](Bytes& a, Bytes&) { a[Record(7500) + 8] ^= 1; }, false},
      // Without its trailer the backup is judged by its halves alone: a new
      // half that differs from the old one outside the replaced fields is no
      // install's, and the patched archive beside it leads nowhere.
      {"a backup without a trailer whose new half differs in a name of the second piece",
       [](Bytes& a, Bytes& b) {
         b.resize(12 + 2 * kHeader);
         b[12 + kHeader + Record(5000) + 8] ^= 1;
         a[Record(5000) + 8] ^= 1;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes a = patched, b = backup;
    c.make(a, b);
    env.folder.Write(kPath, a);
    env.folder.Write(kBackup, b);
    env.platform().messages.clear();
    const RemoveResult result = LockedRemove(env.platform());
    if (c.restored) {
      EXPECT_EQ(result, RemoveResult::Removed);
      EXPECT_TRUE(env.platform().messages.empty());
      EXPECT_EQ(env.folder.Read(kPath), original);
    } else {
      EXPECT_EQ(env.platform().messages, std::vector<std::string>{mismatch});
      EXPECT_EQ(env.folder.Read(kPath), a);
    }
    EXPECT_FALSE(env.folder.Exists(kBackup));
    // And the player's next remove finds nothing to do and says nothing new.
    env.platform().messages.clear();
    LockedRemove(env.platform());
    EXPECT_FALSE(env.folder.Exists(kBackup));
    EXPECT_EQ(env.folder.Read(kPath), c.restored ? original : a);
  }
}

}  // namespace
