#include "patch_set.h"

#include <gtest/gtest.h>

#include "le.h"
#include "test_env.h"

using fixture::Bytes;

namespace {

constexpr char kPath[] = ".\\data\\GAME00000.pac";
// Where the first record's name and length lie in a set: after the set's
// count and the record's target.
constexpr size_t kFirstName = 4 + 4;
constexpr size_t kFirstLength = kFirstName + kNameSize;

class PatchSetTest : public ::testing::Test {
 protected:
  TestEnv env{{}};
  PackArchive archive;
  PatchSet set;

  void SetUp() override {
    env.folder.Write(kPath, fixture::MakeArchive({{"e\\zero", Bytes(2)},
                                                  {"e\\one", Bytes(2)},
                                                  {"e\\two", Bytes(2)},
                                                  {"e\\dup", Bytes(2)},
                                                  {"e\\dup", Bytes(2)}}));
    ASSERT_TRUE(archive.Open(env.platform(), kPath, "GAME00000"));
  }

  SetLoad Load(const Bytes& bytes) {
    env.sets()[129] = bytes;
    return set.Load(env.platform(), 129, archive);
  }
};

TEST_F(PatchSetTest, ReadsRecordsBackToBack) {
  ASSERT_EQ(Load(fixture::MakeSet({{1, "e\\one", {1, 2, 3}}, {2, "e\\two", {}}, {0, "e\\zero", {9}}})), SetLoad::Loaded);
  ASSERT_EQ(set.entries.size(), 3u);
  EXPECT_EQ(set.entries[0].length, 3u);
  EXPECT_EQ(Bytes(set.entries[0].data, set.entries[0].data + 3), (Bytes{1, 2, 3}));
  EXPECT_EQ(set.entries[1].length, 0u);
  EXPECT_EQ(set.entries[2].data[0], 9);
  EXPECT_EQ(set.AppendedLength(), 4u);
}

// The stored number is a hint; the entry's name decides.
TEST_F(PatchSetTest, TargetsResolveByName) {
  struct Case {
    uint32_t stored;
    const char* name;
    int32_t resolved;
  };
  const Case cases[] = {
      {1, "e\\one", 1},            // right number
      {0, "e\\two", 2},            // points at another name
      {5, "e\\two", 2},            // just past the table
      {0xFFFFFFFF, "e\\one", 1},   // the "none" value itself
      {4, "e\\dup", 4},            // right number of a repeated name stays
      {0, "e\\dup", 3},            // otherwise the first of that name
      {1, "E\\ONE", -1},           // names compare with case
      {2, "e\\missing", -1},       // the archive lacks it
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Load(fixture::MakeSet({{c.stored, c.name, {7}}})), SetLoad::Loaded) << c.name;
    EXPECT_EQ(set.entries[0].target, c.resolved) << c.stored << " " << c.name;
  }
  ASSERT_EQ(Load(fixture::MakeSet({{2, "e\\missing", {1, 2}}, {1, "e\\one", {3}}})), SetLoad::Loaded);
  EXPECT_EQ(set.AppendedLength(), 1u);
}

// A replacement's name, like an entry's, ends at its NUL.
TEST_F(PatchSetTest, BytesAfterTheNameAreIgnored) {
  for (uint32_t stored : {2u, 0u}) {
    Bytes bytes = fixture::MakeSet({{stored, "e\\two", {7}}});
    std::fill(bytes.begin() + kFirstName + 6, bytes.begin() + kFirstLength, 'x');
    ASSERT_EQ(Load(bytes), SetLoad::Loaded);
    EXPECT_EQ(set.entries[0].target, 2) << stored;
  }
}

// A game update moves every entry: each replacement still finds the first
// entry of its name, and one name the table lacks is skipped.
TEST_F(PatchSetTest, AllStaleNumbersResolveByName) {
  std::vector<fixture::Entry> entries;
  for (int i = 0; i < 2000; ++i) entries.push_back({"s\\" + std::to_string(i % 1500), {}});
  env.folder.Write(kPath, fixture::MakeArchive(entries));
  ASSERT_TRUE(archive.Open(env.platform(), kPath, "GAME00000"));
  std::vector<fixture::Replacement> replacements;
  for (uint32_t i = 0; i < 500; ++i)
    replacements.push_back({i, "s\\" + std::to_string(3 * i), {1}});
  replacements.push_back({1501, "s\\1", {1}});   // the later of a repeated name
  replacements.push_back({7, "s\\1500", {1}});   // no such entry
  ASSERT_EQ(Load(fixture::MakeSet(replacements)), SetLoad::Loaded);
  for (uint32_t i = 0; i < 500; ++i) ASSERT_EQ(set.entries[i].target, int32_t(3 * i)) << i;
  EXPECT_EQ(set.entries[500].target, 1501);
  EXPECT_EQ(set.entries[501].target, -1);
}

TEST_F(PatchSetTest, AnEmptySetIsValid) {
  ASSERT_EQ(Load(fixture::MakeSet({})), SetLoad::Loaded);
  EXPECT_TRUE(set.entries.empty());
}

// Load itself says nothing: the install tells the player.
TEST_F(PatchSetTest, AMissingResourceIsToldApartFromADamagedOne) {
  EXPECT_EQ(set.Load(env.platform(), 133, archive), SetLoad::Missing);
  EXPECT_TRUE(env.platform().messages.empty());
}

TEST_F(PatchSetTest, ARecordPastTheEndIsRefused) {
  Bytes good = fixture::MakeSet({{1, "e\\one", {1, 2, 3, 4}}});
  Bytes count_too_big = good;
  StoreLE32(count_too_big.data(), 2);
  Bytes huge_count = good;
  StoreLE32(huge_count.data(), 0xFFFFFFFFu);
  Bytes length_too_big = good;
  StoreLE32(length_too_big.data() + kFirstLength, 5);
  Bytes huge_length = good;
  StoreLE32(huge_length.data() + kFirstLength, 0xFFFFFFFFu);
  const std::pair<const char*, Bytes> cases[] = {
      {"no count", {}},
      {"three bytes", {0, 0, 0}},
      {"count past the records", count_too_big},
      {"count of 2^32-1", huge_count},
      {"data past the end", length_too_big},
      {"length of 2^32-1", huge_length},
      {"head cut short", Bytes(good.begin(), good.begin() + 100)},
      {"data cut short", Bytes(good.begin(), good.end() - 1)},
  };
  for (const auto& [what, bytes] : cases) EXPECT_EQ(Load(bytes), SetLoad::Damaged) << what;
  EXPECT_EQ(Load(good), SetLoad::Loaded);
}

}  // namespace
