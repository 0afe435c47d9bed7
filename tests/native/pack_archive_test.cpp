/*
 * Checks how PackArchive reads the header of a game archive and looks its entries up by name. Each
 * test builds archive bytes in memory, in some cases damages chosen fields, writes them to the
 * test folder and opens them through the test platform. A good archive is then judged by its
 * fields, entry() and FindByName(), a refused one by the false result and the messages the
 * platform collected. Lookups come after a successful Open, and tests that open several damaged
 * archives in a loop clear the messages before each one.
 */
#include "pack_archive.h"

#include <gtest/gtest.h>

#include "format_reader.h"
#include "cp1251.h"
#include "le.h"
#include "test_env.h"

using fixture::Bytes;

namespace {

constexpr char kPath[] = ".\\data\\GAME00000.pac";

// GoogleTest makes a new fixture object for each test, so neither the folder nor the archive
// carries over. Within one test the same archive object is opened repeatedly, so a refused Open
// must not spoil the next.
class PackArchiveTest : public ::testing::Test {
 protected:
  TestEnv env{{}};
  PackArchive archive;

  // The path finds the file; the separate short name is what the failure messages show.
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
  // A 20-byte head and 288 bytes a record: 884 bytes for three entries.
  EXPECT_EQ(archive.header_size, 20u + 3 * 288);
  EXPECT_EQ(archive.header, Bytes(bytes.begin(), bytes.begin() + archive.header_size));
  EXPECT_FALSE(archive.has_uncompressed);
  // The middle entry shows what the offset counts: 5 is the length of the first payload, without
  // the 884 header bytes. The third starts at 5 + 9 = 14, so offsets advance by size_b (9), not by
  // size_a (16).
  const PackEntry e = archive.entry(1);
  EXPECT_EQ(e.num(), 1u);
  EXPECT_EQ(e.name(), "b\\two");
  EXPECT_EQ(e.size_a(), 9u + 7);
  EXPECT_EQ(e.size_b(), 9u);
  EXPECT_EQ(e.compressed(), 1u);
  EXPECT_EQ(e.offset(), 5u);
  EXPECT_EQ(archive.entry(2).name(), "c\\three");
  EXPECT_EQ(archive.entry(2).offset(), 5u + 9);
  EXPECT_TRUE(env.platform().messages.empty());
}

TEST_F(PackArchiveTest, AnUncompressedEntrySetsTheMarker) {
  // The trailing 0 clears the second entry's compressed flag, which is otherwise 1; one such entry
  // among compressed ones is enough to set the marker.
  env.folder.Write(kPath, fixture::MakeArchive({{"a", Bytes(4, 1)}, {"b", Bytes(4, 2), 0}}));
  ASSERT_TRUE(Open());
  EXPECT_TRUE(archive.has_uncompressed);
}

TEST_F(PackArchiveTest, AnEmptyTableHasTheBareHead) {
  env.folder.Write(kPath, fixture::MakeArchive({}));
  ASSERT_TRUE(Open());
  EXPECT_EQ(archive.entry_count, 0u);
  EXPECT_EQ(archive.header_size, 20u);
  EXPECT_EQ(archive.FindByName("a"), PackArchive::kNotFound);
}

TEST_F(PackArchiveTest, AMissingArchiveIsNamedInTheMessage) {
  EXPECT_FALSE(Open());
  ASSERT_EQ(env.platform().messages.size(), 1u);
  EXPECT_EQ(env.platform().messages[0], cp1251::FromUtf16(u"Не удалось открыть файл GAME00000"));
}

TEST_F(PackArchiveTest, AFolderInPlaceOfTheArchiveDoesNotOpen) {
  // Writing a file below the archive's path makes that path a folder.
  env.folder.Write(".\\data\\GAME00000.pac\\inside", Bytes(1));
  EXPECT_FALSE(Open());
  EXPECT_EQ(env.platform().messages.size(), 1u);
}

TEST_F(PackArchiveTest, ARecordWithTheWrongNumberStopsTheOpen) {
  // Record 1 must hold its own zero-based index. The wrong values are the previous record's
  // number, the next one's, and one beyond the table of three.
  for (uint32_t bad : {0u, 2u, 7u}) {
    Bytes bytes = fixture::MakeArchive({{"a", Bytes(1)}, {"b", Bytes(1)}, {"c", Bytes(1)}});
    StoreLE32(bytes.data() + FieldPos(1, kRecordNum), bad);
    env.folder.Write(kPath, bytes);
    env.platform().messages.clear();
    EXPECT_FALSE(Open()) << bad;
    EXPECT_EQ(env.platform().messages, std::vector<std::string>{"it->num != i"});
  }
}

// A damaged count must be refused by the file's length, never by trying
// to allocate what it asks for.
TEST_F(PackArchiveTest, ATableThatDoesNotFitTheFileIsRefused) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::u16string said;
  };
  const std::u16string cut = u"Файл GAME00000 повреждён: его заголовок не помещается в файл.";
  Bytes huge_count = fixture::MakeArchive({{"a", Bytes(4)}});
  StoreLE32(huge_count.data() + fixture::kCountAt, 0xFFFFFFFFu);
  Bytes one_too_many = fixture::MakeArchive({{"a", Bytes(4)}});
  // Two records need 20 + 2 * 288 = 596 bytes, but the file has 308 bytes of header and a payload
  // of a few bytes.
  StoreLE32(one_too_many.data() + fixture::kCountAt, 2);
  // 19 bytes is one short of the bare head. The largest count gets a message of its own, about too
  // many records; the other three are told that the header does not fit.
  const Case cases[] = {
      {"empty file", {}, cut},
      {"19 bytes", Bytes(19, 0), cut},
      {"count of 2^32-1", huge_count,
       u"Файл GAME00000 повреждён: в его заголовке больше записей, чем бывает в архивах игры."},
      {"count one past the file", one_too_many, cut},
  };
  for (const Case& c : cases) {
    env.folder.Write(kPath, c.bytes);
    env.platform().messages.clear();
    EXPECT_FALSE(Open()) << c.what;
    EXPECT_EQ(env.platform().messages, std::vector<std::string>{cp1251::FromUtf16(c.said)}) << c.what;
  }
}

TEST_F(PackArchiveTest, FindByNameMatchesExactlyAndFirst) {
  Bytes bytes = fixture::MakeArchive({{"x\\Name", Bytes(1)},
                                      {"x\\name", Bytes(1)},
                                      {"x\\name", Bytes(1)},
                                      {"y", Bytes(1)},
                                      {"z", Bytes(1)},
                                      {"x\\name2", Bytes(1)}});
  // Bytes after the NUL are padding, whatever they hold; a field without a
  // NUL is a name of all 264 bytes.
  bytes[FieldPos(3, kRecordName) + 2] = 'q';
  // Fills the whole name field of record 4 and leaves no NUL, so a reader must stop at the field's
  // end. The entry is then found by 264 letters and no longer by a single "z".
  std::fill_n(bytes.begin() + FieldPos(4, kRecordName), kNameSize, 'z');
  env.folder.Write(kPath, bytes);
  ASSERT_TRUE(Open());
  // The expected numbers are positions in the table above. The misses cover a difference in case,
  // a mere prefix, padding read as part of a name, and an empty name, which no entry has.
  const struct {
    std::string name;
    uint32_t found;
  } cases[] = {
      {"x\\Name", 0},
      {"x\\name", 1},  // the first of a repeated name
      {"X\\NAME", PackArchive::kNotFound},
      {"x\\nam", PackArchive::kNotFound},
      {"x\\name2", 5},
      {"y", 3},
      {"yq", PackArchive::kNotFound},
      {std::string(264, 'z'), 4},
      {"z", PackArchive::kNotFound},
      {"", PackArchive::kNotFound},
  };
  for (const auto& c : cases) EXPECT_EQ(archive.FindByName(c.name), c.found) << c.name;
  // The patcher rewrites records after the index is built; their names stay.
  archive.PointAt(1, 3, 0);
  EXPECT_EQ(archive.FindByName("x\\name"), 1u);
  EXPECT_EQ(archive.entry(1).size_a(), 3u);
}

// These two names have the same 32-bit FNV-1a hash, which the index keys
// on: only their bytes tell them apart.
TEST_F(PackArchiveTest, FindByNameTellsNamesOfOneHashApart) {
  env.folder.Write(kPath, fixture::MakeArchive({{"event\\script\\579599\\main.cl3", Bytes(1)},
                                                {"event\\script\\762382\\main.cl3", Bytes(1)}}));
  ASSERT_TRUE(Open());
  // The second name is the telling one: a lookup that trusted the hash alone would return entry 0
  // for it.
  EXPECT_EQ(archive.FindByName("event\\script\\762382\\main.cl3"), 1u);
  EXPECT_EQ(archive.FindByName("event\\script\\579599\\main.cl3"), 0u);
}

// Many entries whose names repeat and share long prefixes, as a real
// table's do: each name finds the first entry that has it.
TEST_F(PackArchiveTest, FindByNameOnALargeTableFindsEveryFirstEntry) {
  std::vector<fixture::Entry> entries;
  // Entries 0, 1000 and 2000 share a name, and so on, so the first holder of the name with number
  // i is entry i itself.
  for (int i = 0; i < 3000; ++i)
    entries.push_back({"event\\script\\" + std::to_string(i % 1000) + "\\main.cl3", {}});
  env.folder.Write(kPath, fixture::MakeArchive(entries));
  ASSERT_TRUE(Open());
  for (int i = 0; i < 1000; ++i)
    ASSERT_EQ(archive.FindByName("event\\script\\" + std::to_string(i) + "\\main.cl3"), uint32_t(i));
  // The remainders end at 999, so this name is absent although it shares its prefix with every
  // entry.
  EXPECT_EQ(archive.FindByName("event\\script\\1000\\main.cl3"), PackArchive::kNotFound);
}

}  // namespace
