#include "pack_archive.h"

#include <gtest/gtest.h>

#include "le.h"
#include "test_env.h"
#include "texts.h"

using fixture::Bytes;

namespace {

constexpr char kPath[] = ".\\data\\GAME00000.pac";

EntryName NameOf(const std::string& text) {
  EntryName name{};
  std::copy(text.begin(), text.end(), name.begin());
  return name;
}

class PackArchiveTest : public ::testing::Test {
 protected:
  TestEnv env{{}};
  PackArchive archive;

  bool Open() { return archive.Open(env.platform(), kPath, "GAME00000"); }
};

TEST_F(PackArchiveTest, ReadsTheTableAsStored) {
  std::vector<fixture::Entry> entries = {
      {"a\\one", Bytes(5, 1)}, {"b\\two", Bytes(9, 2)}, {"c\\three", Bytes(3, 3)}};
  Bytes bytes = fixture::MakeArchive(entries, 4);
  env.folder.Write(kPath, bytes);

  ASSERT_TRUE(Open());
  EXPECT_EQ(archive.name, "GAME00000");
  EXPECT_EQ(archive.path, kPath);
  EXPECT_EQ(archive.file_length, bytes.size());
  EXPECT_EQ(archive.entry_count, 3u);
  EXPECT_EQ(archive.header_size, 20u + 3 * 288);
  EXPECT_EQ(archive.header, Bytes(bytes.begin(), bytes.begin() + archive.header_size));
  EXPECT_FALSE(archive.has_uncompressed);
  ASSERT_EQ(archive.entries.size(), 3u);
  const PackEntry& e = archive.entries[1];
  EXPECT_EQ(e.num, 1u);
  EXPECT_TRUE(SameName(e.name, NameOf("b\\two")));
  EXPECT_EQ(e.size_a, 9u + 7);
  EXPECT_EQ(e.size_b, 9u);
  EXPECT_EQ(e.compressed, 1u);
  EXPECT_EQ(e.offset, 5u);
  EXPECT_EQ(e.record_pos, 20u + 288);
  EXPECT_TRUE(env.platform().messages.empty());
}

TEST_F(PackArchiveTest, AnUncompressedEntrySetsTheMarker) {
  env.folder.Write(kPath, fixture::MakeArchive({{"a", Bytes(4, 1)}, {"b", Bytes(4, 2), 0}}));
  ASSERT_TRUE(Open());
  EXPECT_TRUE(archive.has_uncompressed);
}

TEST_F(PackArchiveTest, AnEmptyTableHasTheBareHead) {
  env.folder.Write(kPath, fixture::MakeArchive({}));
  ASSERT_TRUE(Open());
  EXPECT_EQ(archive.entry_count, 0u);
  EXPECT_EQ(archive.header_size, 20u);
  EXPECT_TRUE(archive.entries.empty());
}

TEST_F(PackArchiveTest, AMissingArchiveIsNamedInTheMessage) {
  EXPECT_FALSE(Open());
  ASSERT_EQ(env.platform().messages.size(), 1u);
  EXPECT_EQ(env.platform().messages[0], texts::kCannotOpenFile.str() + "GAME00000");
}

TEST_F(PackArchiveTest, AFolderInPlaceOfTheArchiveDoesNotOpen) {
  env.folder.Write(".\\data\\GAME00000.pac\\inside", Bytes(1));
  EXPECT_FALSE(Open());
  EXPECT_EQ(env.platform().messages.size(), 1u);
}

TEST_F(PackArchiveTest, ARecordWithTheWrongNumberStopsTheOpen) {
  for (uint32_t bad : {0u, 2u, 7u}) {
    Bytes bytes = fixture::MakeArchive({{"a", Bytes(1)}, {"b", Bytes(1)}, {"c", Bytes(1)}});
    StoreLE32(bytes.data() + 20 + 288 + 4, bad);
    env.folder.Write(kPath, bytes);
    env.platform().messages.clear();
    EXPECT_FALSE(Open()) << bad;
    EXPECT_EQ(env.platform().messages, std::vector<std::string>{texts::kBadRecordNumber.str()});
  }
}

// A damaged count must be refused by the file's length, never by trying
// to allocate what it asks for.
TEST_F(PackArchiveTest, ATableThatDoesNotFitTheFileIsRefused) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  Bytes huge_count = fixture::MakeArchive({{"a", Bytes(4)}});
  StoreLE32(huge_count.data() + 12, 0xFFFFFFFFu);
  Bytes one_too_many = fixture::MakeArchive({{"a", Bytes(4)}});
  StoreLE32(one_too_many.data() + 12, 2);
  const Case cases[] = {
      {"empty file", {}},
      {"19 bytes", Bytes(19, 0)},
      {"count of 2^32-1", huge_count},
      {"count one past the file", one_too_many},
  };
  for (const Case& c : cases) {
    env.folder.Write(kPath, c.bytes);
    env.platform().messages.clear();
    EXPECT_FALSE(Open()) << c.what;
    ASSERT_EQ(env.platform().messages.size(), 1u) << c.what;
    EXPECT_NE(env.platform().messages[0].find("GAME00000"), std::string::npos) << c.what;
  }
}

TEST_F(PackArchiveTest, FindByNameMatchesExactlyAndFirst) {
  env.folder.Write(kPath, fixture::MakeArchive({{"x\\Name", Bytes(1)},
                                                {"x\\name", Bytes(1)},
                                                {"x\\name", Bytes(1)}}));
  ASSERT_TRUE(Open());
  EXPECT_EQ(archive.FindByName(NameOf("x\\Name")), 0u);
  EXPECT_EQ(archive.FindByName(NameOf("x\\name")), 1u);
  EXPECT_EQ(archive.FindByName(NameOf("X\\NAME")), PackArchive::kNotFound);
  EXPECT_EQ(archive.FindByName(NameOf("x\\nam")), PackArchive::kNotFound);
}

}  // namespace
