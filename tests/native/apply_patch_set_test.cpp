/*
 * Runs ApplyPatchSet against a small archive in a test folder and compares the resulting bytes of
 * the archive and its backup. The fixture writes a six-entry archive before each test, and its
 * helper registers a set, opens the archive, loads the set against it and applies it, in that
 * order. Cases that must disturb the folder between loading and applying, or that patch a second
 * time, go through those steps themselves. The expected bytes are built from the untouched copy
 * kept at set-up, so an unintended change to the archive shows as a difference.
 */
#include "apply_patch_set.h"

#include <gtest/gtest.h>

#include "backup_file.h"
#include "cp1251.h"
#include "format_reader.h"
#include "le.h"
#include "patch_one.h"
#include "sha256.h"
#include "test_env.h"

using fixture::Bytes;

namespace {

constexpr char kPath[] = ".\\data\\GAME00000.pac";
constexpr char kBackup[] = ".\\data\\GAME00000.pac.jbak";

// The first n bytes; n must not exceed the size, since nothing here checks it.
Bytes Head(const Bytes& bytes, uint64_t n) { return Bytes(bytes.begin(), bytes.begin() + n); }

class ApplyPatchSetTest : public ::testing::Test {
 protected:
  TestEnv env{{}};
  PackArchive archive;
  PatchSet set;
  Bytes original;

  void SetUp() override {
    std::vector<fixture::Entry> entries;
    // Lengths run from 10 to 15 and fill bytes from 0x40 to 0x45, so no two entries can be
    // mistaken for each other.
    for (int i = 0; i < 6; ++i)
      entries.push_back({"e\\" + std::to_string(i), Bytes(10 + i, uint8_t(0x40 + i))});
    original = fixture::MakeArchive(entries, 3);
    env.folder.Write(kPath, original);
  }

  // False means that opening, loading or applying failed, without telling which. The set has to be
  // registered under 129 before Load asks for that number.
  bool Apply(const std::vector<fixture::Replacement>& replacements) {
    env.sets()[129] = fixture::MakeSet(replacements);
    if (!archive.Open(env.platform(), kPath, "GAME00000")) return false;
    if (set.Load(env.platform(), 129, archive) != SetLoad::Loaded) return false;
    return ApplyPatchSet(env.platform(), archive, set, kPath);
  }
};

TEST_F(ApplyPatchSetTest, AppendsDataAndPointsTheRecordsAtIt) {
  ASSERT_TRUE(Apply({{1, "e\\1", Bytes(5, 0xA1)}, {4, "e\\4", Bytes(3, 0xA4)}}));
  Bytes patched = env.folder.Read(kPath);
  const uint32_t h = uint32_t(TableSize(6));
  ASSERT_EQ(patched.size(), original.size() + 8);

  // Everything before the old end is kept, but the rewritten fields.
  Bytes expected = original;
  // Offsets count from the end of the table, not from the start of the file. The first replacement
  // lands at the old end, original.size() - h, and the second 5 bytes later, after the first one's
  // data.
  for (auto [index, length, offset] : {std::tuple{1u, 5u, uint32_t(original.size()) - h},
                                       std::tuple{4u, 3u, uint32_t(original.size()) - h + 5}}) {
    // Both size fields take the new length and the compressed field becomes 0, because the
    // replacement bytes are appended as they are.
    StoreLE32(expected.data() + FieldPos(index, kRecordSizeA), length);
    StoreLE32(expected.data() + FieldPos(index, fixture::kRecordSizeB), length);
    StoreLE32(expected.data() + FieldPos(index, fixture::kRecordCompressed), 0);
    StoreLE32(expected.data() + FieldPos(index, fixture::kRecordOffset), offset);
  }
  EXPECT_EQ(Bytes(patched.begin(), patched.begin() + original.size()), expected);
  EXPECT_EQ(Bytes(patched.begin() + original.size(), patched.end()),
            (Bytes{0xA1, 0xA1, 0xA1, 0xA1, 0xA1, 0xA4, 0xA4, 0xA4}));
}

TEST_F(ApplyPatchSetTest, TheBackupRecordsBothStates) {
  ASSERT_TRUE(Apply({{2, "e\\2", Bytes(4, 0xB2)}}));
  Bytes patched = env.folder.Read(kPath);
  Bytes backup = env.folder.Read(kBackup);
  const uint64_t h = TableSize(6);
  // Three 4-byte length fields make 12, the two headers 2 * h, and the trailer 40: an 8-byte tag
  // and a 32-byte digest.
  ASSERT_EQ(backup.size(), 12u + 2 * h + 40);
  const BackupBytes b = ReadBackupBytes(backup);
  EXPECT_EQ(b.unpatched_length, original.size());
  EXPECT_EQ(b.at.header_size, h);
  EXPECT_EQ(b.unpatched_header, Head(original, h));
  EXPECT_EQ(b.patched_length, patched.size());
  EXPECT_EQ(b.patched_header, Head(patched, h));
  // The trailer: a tag, then the SHA-256 of every byte before the digest.
  EXPECT_EQ(std::string(backup.begin() + b.at.fields_end(), backup.begin() + b.at.digest()), "JBAKS256");
  Sha256 sum;
  // The tag is hashed too, as it lies before the digest.
  sum.Update(backup.data(), b.at.digest());
  const Sha256::Digest digest = sum.Finish();
  EXPECT_EQ(Bytes(backup.begin() + b.at.digest(), backup.end()), Bytes(digest.begin(), digest.end()));
}

TEST_F(ApplyPatchSetTest, AnEmptySetStillWritesAFullBackup) {
  ASSERT_TRUE(Apply({}));
  EXPECT_EQ(env.folder.Read(kPath), original);
  Bytes backup = env.folder.Read(kBackup);
  ASSERT_EQ(backup.size(), 12u + 2 * TableSize(6) + 40);
  const BackupBytes b = ReadBackupBytes(backup);
  EXPECT_TRUE(b.whole);
  // With nothing appended, the old and new halves describe the same archive.
  EXPECT_EQ(b.unpatched_length, b.patched_length);
  EXPECT_EQ(b.unpatched_header, b.patched_header);
}

TEST_F(ApplyPatchSetTest, RepeatedAndUnknownReplacements) {
  ASSERT_TRUE(Apply({{0, "e\\3", Bytes(2, 0xC1)},      // applied to e\3 by name
                     {3, "e\\3", Bytes(3, 0xC2)},      // the later one wins
                     {5, "e\\absent", Bytes(50, 0xC3)}}));
  Bytes patched = env.folder.Read(kPath);
  // Both replacements of e\3 are appended, 2 + 3 bytes, though only the second stays in use; the
  // 50 bytes for the absent name are not.
  ASSERT_EQ(patched.size(), original.size() + 5);
  EXPECT_EQ(RecordField(patched, 3, kRecordSizeA), 3u);
  // The winning data starts 2 bytes past the old end, behind the overridden data.
  EXPECT_EQ(RecordField(patched, 3, fixture::kRecordOffset), original.size() - TableSize(6) + 2);
  // This covers record 0 as well, whose index the first replacement gave with another entry's
  // name.
  EXPECT_EQ(Head(patched, RecordPos(3)), Head(original, RecordPos(3)));
  EXPECT_EQ(Bytes(patched.begin() + RecordPos(4), patched.begin() + original.size()),
            Bytes(original.begin() + RecordPos(4), original.end()));
}

TEST_F(ApplyPatchSetTest, AnArchiveThatCannotBeUpdatedGetsNoBackup) {
  // Opening and loading need the real file, so they come before it is removed.
  ASSERT_TRUE(archive.Open(env.platform(), kPath, "GAME00000"));
  env.sets()[129] = fixture::MakeSet({{1, "e\\1", Bytes(5)}});
  ASSERT_EQ(set.Load(env.platform(), 129, archive), SetLoad::Loaded);
  env.folder.Remove(kPath);
  // A file written beneath the archive's path turns that path into a folder, which cannot be
  // opened as an archive.
  env.folder.Write(std::string(kPath) + "\\now-a-folder", Bytes(1));
  EXPECT_FALSE(ApplyPatchSet(env.platform(), archive, set, kPath));
  EXPECT_FALSE(env.folder.Exists(kBackup));
}

// Whatever stands at the backup's name and does not open for reading may
// be the only way back: it is never replaced, and the patch stops there.
TEST_F(ApplyPatchSetTest, ABackupThatCannotBeReadStopsBeforeTheArchive) {
  // The same trick puts a folder at the backup's name.
  env.folder.Write(std::string(kBackup) + "\\in-the-way", Bytes(1));
  ASSERT_TRUE(archive.Open(env.platform(), kPath, "GAME00000"));
  env.sets()[129] = fixture::MakeSet({{1, "e\\1", Bytes(5)}});
  ASSERT_EQ(set.Load(env.platform(), 129, archive), SetLoad::Loaded);
  EXPECT_FALSE(ApplyPatchSet(env.platform(), archive, set, kPath));
  // Comparing the whole list also proves that nothing else was said.
  EXPECT_EQ(env.platform().messages,
            std::vector<std::string>{cp1251::FromUtf16(
                u"Не удалось открыть для чтения файл бэкапа data\\GAME00000.pac.jbak.\r\n"
                u"Если это файл, разрешите его чтение и не удаляйте: по нему русификатор возвращает "
                u"архив игры. Если это не файл (папка, канал), уберите его. Затем попробуйте ещё раз.")});
  EXPECT_EQ(env.folder.Read(kPath), original);
  EXPECT_TRUE(env.folder.Exists(std::string(kBackup) + "\\in-the-way"));
}

// Patching again over a backup that records the current state would lose
// the way back to the original.
TEST_F(ApplyPatchSetTest, AnArchiveItsBackupMatchesIsLeftAlone) {
  ASSERT_TRUE(Apply({{1, "e\\1", Bytes(5, 0xD1)}}));
  Bytes patched = env.folder.Read(kPath);
  Bytes backup = env.folder.Read(kBackup);
  // Fresh objects read the patched file, whereas the fixture's archive was opened before the
  // patch.
  PackArchive again;
  PatchSet again_set;
  ASSERT_TRUE(again.Open(env.platform(), kPath, "GAME00000"));
  ASSERT_EQ(again_set.Load(env.platform(), 129, again), SetLoad::Loaded);
  // Leaving the archive alone counts as success. A second pass would append 5 more bytes and
  // record the patched state as the unpatched one.
  EXPECT_TRUE(ApplyPatchSet(env.platform(), again, again_set, kPath));
  EXPECT_EQ(env.folder.Read(kPath), patched);
  EXPECT_EQ(env.folder.Read(kBackup), backup);
}

TEST_F(ApplyPatchSetTest, AStaleBackupIsReplaced) {
  // Unlike a folder, this opens for reading, but 12 bytes cannot hold even one header.
  env.folder.Write(kBackup, Bytes(12, 0xEE));
  ASSERT_TRUE(Apply({{1, "e\\1", Bytes(5)}}));
  // The table size is spelled out, 20 + 6 * 288 = 1748, so the total of 3548 does not depend on
  // TableSize.
  EXPECT_EQ(env.folder.Read(kBackup).size(), 12u + 2 * (20 + 6 * 288) + 40);
}

}  // namespace
