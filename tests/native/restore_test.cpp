#include "restore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <sys/stat.h>

#include "catalogue.h"
#include "closing_message.h"
#include "format_reader.h"
#include "forwarding_file.h"
#include "forwarding_platform.h"
#include "le.h"
#include "locked_run.h"
#include "patch_one.h"
#include "recording_platform.h"
#include "test_env.h"
#include "texts.h"

using fixture::Bytes;

namespace {

constexpr char kPath[] = ".\\data\\GAME00000.pac";
constexpr char kBackup[] = ".\\data\\GAME00000.pac.jbak";

Bytes Backup(uint32_t unpatched_length, uint32_t header_size, const Bytes& unpatched_header,
             uint32_t patched_length, const Bytes& patched_header) {
  Bytes out(BackupLayout::kUnpatchedHeader);
  StoreLE32(out.data() + BackupLayout::kUnpatchedLength, unpatched_length);
  StoreLE32(out.data() + BackupLayout::kHeaderSize, header_size);
  out.insert(out.end(), unpatched_header.begin(), unpatched_header.end());
  out.resize(out.size() + 4);
  StoreLE32(out.data() + out.size() - 4, patched_length);
  out.insert(out.end(), patched_header.begin(), patched_header.end());
  return out;
}

std::string CannotOpenBackup(const std::string& shown_path) {
  return cp1251::FromUtf16(u"Не удалось открыть для чтения файл бэкапа ") + shown_path +
         cp1251::FromUtf16(
             u".\r\nЕсли это файл, разрешите его чтение и не удаляйте: по нему русификатор возвращает "
             u"архив игры. Если это не файл (папка, канал), уберите его. Затем попробуйте ещё раз.");
}

// What the remove says of an archive of the install that holds our
// translation with no backup to lead it back.
std::string StillTranslated(const std::string& shown_path) {
  return cp1251::FromUtf16(
      u"Архив " + cp1251::ToUtf16(shown_path) +
      u" русифицирован, а бэкапа, который вернул бы его оригинал, нет, поэтому русификатор не вернул ни "
      u"одного архива: иначе игра осталась бы русифицированной наполовину.\r\nПроверьте целостность файлов "
      u"игры в её лаунчере: это вернёт оригиналы всех архивов. Оставшиеся бэкапы затем уберёт кнопка «Удалить».");
}

bool IsFile(const fixture::GameFolder& folder, const std::string& path) {
  return std::filesystem::is_regular_file(folder.HostPath(path));
}

Bytes Head(const Bytes& bytes, size_t n) { return Bytes(bytes.begin(), bytes.begin() + n); }

Bytes SmallArchive(uint8_t seed) {
  std::vector<fixture::Entry> entries;
  for (int i = 0; i < 5; ++i)
    entries.push_back({"e\\" + std::to_string(i), Bytes(12 + i, uint8_t(0x30 + i + seed))});
  return fixture::MakeArchive(entries, seed);
}

const Bytes kSet = fixture::MakeSet({{1, "e\\1", Bytes(7, 0xA1)}, {3, "e\\3", Bytes(5, 0xA3)}});

// The game data archive, really patched, with what each of its states is.
struct Scene {
  const fixture::GameFolder& folder;
  Bytes original, patched, backup;
  Bytes bare;  // the backup without its trailer, as older installs wrote it
  uint32_t h = uint32_t(TableSize(5));
  BackupLayout at{h};
  Bytes expected;  // the archive after the restore; empty: as the case left it
};

class PutBackTest : public ::testing::Test {
 protected:
  TestEnv env{{}};
  Scene scene{env.folder, {}, {}, {}, {}};

  void SetUp() override {
    scene.original = SmallArchive(4);
    env.folder.Write(kPath, scene.original);
    ASSERT_TRUE(PatchOne(env.platform(), kPath, kSet));
    scene.patched = env.folder.Read(kPath);
    scene.backup = env.folder.Read(kBackup);
    ASSERT_EQ(scene.backup.size(), 12u + 2 * scene.h + 40);
    scene.bare = Head(scene.backup, scene.at.fields_end());
  }
};

enum class BackupAfter { Kept, Deleted, Absent };

struct Ending {
  const char* name;
  std::function<void(Scene&)> set_up;
  RemoveResult result;
  std::string message;  // what the remove says before its closing sentence; empty: nothing
  BackupAfter backup;
};

// Every ending of the remove of the one archive there: put back (backup
// deleted, archive back), discarded (backup deleted, archive untouched) and
// refused (both stay).
TEST_F(PutBackTest, EveryEndingOfTheRemoveOfOneArchive) {
  const std::string opened_backup = CannotOpenBackup("data\\GAME00000.pac.jbak");
  // The archive named as the remove names it.
  const std::string missing_game =
      cp1251::FromUtf16(u"Нет файла игры data\\GAME00000.pac, а его бэкап есть: вернуть этот архив нечем.");
  const std::string folder_for_game = cp1251::FromUtf16(
      u"Не удалось открыть для записи файл data\\GAME00000.pac: на его месте не обычный файл "
      u"(папка, ссылка или устройство).\r\nУберите его оттуда и попробуйте ещё раз.");
  const std::string mismatch = MismatchMessage("data\\GAME00000.pac");
  auto restored = [](Scene& s) { s.expected = s.original; };
  auto backup = [](Scene& s, const Bytes& bytes) { s.folder.Write(kBackup, bytes); };
  auto archive = [](Scene& s, const Bytes& bytes) { s.folder.Write(kPath, bytes); };
  auto with_length = [](Bytes bytes, size_t n) {
    bytes.resize(n, 0xEE);
    return bytes;
  };
  // The old header over the given length: what a change cut short leaves.
  auto old_header_at = [&](Scene& s, size_t n) {
    Bytes a = with_length(s.patched, n);
    std::copy(s.original.begin(), s.original.begin() + s.h, a.begin());
    archive(s, a);
  };

  const Ending endings[] = {
      {"a matching backup", restored, RemoveResult::Removed, "", BackupAfter::Deleted},
      // The trailer: the tag and the SHA-256 of all before the digest.
      {"a backup without a trailer, as older installs wrote it",
       [&](Scene& s) { backup(s, s.bare); restored(s); }, RemoveResult::Removed, "", BackupAfter::Deleted},
      // Without the trailer, the flipped bit (in the low byte of the offset
      // of record 0, which the set leaves alone) would be written into the
      // archive: the original would pass for a change cut short, the
      // patched archive for one as recorded.
      {"one bit of the old header flipped, beside the original put back",
       [&](Scene& s) {
         Bytes b = s.backup;
         b[BackupLayout::kUnpatchedHeader + FieldPos(0, fixture::kRecordOffset)] ^= 1;
         backup(s, b);
         archive(s, s.original);
       },
       RemoveResult::NothingInstalled, mismatch, BackupAfter::Deleted},
      {"one bit of the old header flipped, beside the patched archive",
       [&](Scene& s) {
         Bytes b = s.backup;
         b[BackupLayout::kUnpatchedHeader + FieldPos(0, fixture::kRecordOffset)] ^= 1;
         backup(s, b);
       },
       RemoveResult::NothingInstalled, mismatch, BackupAfter::Deleted},
      {"a trailer whose tag differs",
       [&](Scene& s) {
         Bytes b = s.backup;
         b[s.at.fields_end()] ^= 0x20;
         backup(s, b);
       },
       RemoveResult::NothingInstalled, mismatch, BackupAfter::Deleted},
      {"a trailer whose digest differs in its last bit",
       [&](Scene& s) {
         Bytes b = s.backup;
         b.back() ^= 1;
         backup(s, b);
       },
       RemoveResult::NothingInstalled, mismatch, BackupAfter::Deleted},
      {"further bytes after the trailer",
       [&](Scene& s) { backup(s, with_length(s.backup, s.backup.size() + 1)); }, RemoveResult::NothingInstalled, mismatch,
       BackupAfter::Deleted},
      // Cut inside the trailer, the backup counts as far as its old half:
      // the install flushes the backup whole before it touches the archive.
      {"a backup one byte short of its trailer's end, beside the patched archive",
       [&](Scene& s) { backup(s, Head(s.backup, s.backup.size() - 1)); }, RemoveResult::NothingInstalled, mismatch,
       BackupAfter::Deleted},
      {"a backup one byte short of its trailer's end, beside the untouched archive",
       [&](Scene& s) { backup(s, Head(s.backup, s.backup.size() - 1)); archive(s, s.original); restored(s); },
       RemoveResult::Removed, "", BackupAfter::Deleted},
      {"nine bytes after the patched header of a backup without a trailer, beside the patched archive",
       [&](Scene& s) { backup(s, with_length(s.bare, s.bare.size() + 9)); }, RemoveResult::NothingInstalled, mismatch,
       BackupAfter::Deleted},
      {"no backup file", [](Scene& s) { s.folder.Remove(kBackup); }, RemoveResult::NothingInstalled, "",
       BackupAfter::Absent},
      {"a folder in place of the backup",
       [](Scene& s) { s.folder.Remove(kBackup); s.folder.Write(std::string(kBackup) + "\\x", {1}); },
       RemoveResult::NothingInstalled, opened_backup, BackupAfter::Kept},
      {"no archive", [](Scene& s) { s.folder.Remove(kPath); }, RemoveResult::NoWayBack, missing_game, BackupAfter::Kept},
      {"a folder in place of the archive",
       [](Scene& s) { s.folder.Remove(kPath); s.folder.Write(std::string(kPath) + "\\x", {1}); },
       RemoveResult::NothingChanged, folder_for_game, BackupAfter::Kept},
      {"an empty backup", [&](Scene& s) { backup(s, {}); }, RemoveResult::NothingInstalled, mismatch, BackupAfter::Deleted},
      {"a backup of 7 bytes", [&](Scene& s) { backup(s, Head(s.backup, 7)); }, RemoveResult::NothingInstalled, mismatch,
       BackupAfter::Deleted},
      {"a backup of 8 bytes whose header_size is 0",
       [&](Scene& s) { backup(s, Head(Backup(0, 0, {}, 0, {}), 8)); }, RemoveResult::NothingInstalled, mismatch,
       BackupAfter::Deleted},
      {"a backup one byte short of 12 + 2 * header_size",
       [&](Scene& s) { backup(s, Head(s.bare, s.bare.size() - 1)); }, RemoveResult::NothingInstalled, mismatch,
       BackupAfter::Deleted},
      {"the first three fields only, as a failed install leaves them",
       [&](Scene& s) { backup(s, Head(s.backup, s.at.patched_length())); }, RemoveResult::NothingInstalled, mismatch,
       BackupAfter::Deleted},
      {"header_size 2^32 - 1",
       [&](Scene& s) { backup(s, Backup(1, 0xFFFFFFFFu, Bytes(64), 1, Bytes(64))); }, RemoveResult::NothingInstalled,
       mismatch, BackupAfter::Deleted},
      {"header_size 2^31, whose 12 + 2 * header_size wraps in 32 bits",
       [&](Scene& s) { backup(s, Backup(1, 0x80000000u, Bytes(64), 1, Bytes(64))); }, RemoveResult::NothingInstalled,
       mismatch, BackupAfter::Deleted},
      {"an archive replaced since, of another length",
       [&](Scene& s) { archive(s, with_length(s.patched, s.patched.size() + 1)); }, RemoveResult::NothingInstalled,
       mismatch, BackupAfter::Deleted},
      {"one header byte differing from both headers",
       [&](Scene& s) {
         Bytes a = s.patched;
         a[3] ^= 0x40;  // in the head, which patching never changes
         archive(s, a);
       },
       RemoveResult::NothingInstalled, mismatch, BackupAfter::Deleted},
      {"an archive shorter than header_size",
       [&](Scene& s) {
         archive(s, Head(s.patched, 100));
         Bytes b = s.bare;
         StoreLE32(b.data() + s.at.patched_length(), 100);  // patched_length as the archive is
         backup(s, b);
       },
       RemoveResult::NothingInstalled, mismatch, BackupAfter::Deleted},
      // What no install writes leads nothing back, however well the
      // lengths fit the archive.
      {"header_size 0, which no table has",
       [&](Scene& s) { backup(s, Backup(uint32_t(s.original.size()) - 10, 0, {}, uint32_t(s.patched.size()), {})); },
       RemoveResult::NothingInstalled, mismatch, BackupAfter::Deleted},
      {"12 bytes: old length 0, header_size 0, new length 2^32 - 1",
       [&](Scene& s) { backup(s, Backup(0, 0, {}, 0xFFFFFFFFu, {})); }, RemoveResult::NothingInstalled, mismatch,
       BackupAfter::Deleted},
      {"an old header that is not a whole table",
       [&](Scene& s) {
         Bytes b = s.bare;
         StoreLE32(b.data() + BackupLayout::kUnpatchedHeader + fixture::kCountAt, 4);  // its own count says 4 records, not 5
         backup(s, b);
       },
       RemoveResult::NothingInstalled, mismatch, BackupAfter::Deleted},
      {"header_size 12 over 12 bytes of the archive",
       [&](Scene& s) { backup(s, Backup(12, 12, Head(s.patched, 12), uint32_t(s.patched.size()), Head(s.patched, 12))); },
       RemoveResult::NothingInstalled, mismatch, BackupAfter::Deleted},
      {"an old length larger than the new one",
       [&](Scene& s) {
         Bytes b = s.bare;
         StoreLE32(b.data() + BackupLayout::kUnpatchedLength, uint32_t(s.patched.size()) + 100);
         backup(s, b);
       },
       RemoveResult::NothingInstalled, mismatch, BackupAfter::Deleted},
      {"a new header that differs from the old one in a name",
       [&](Scene& s) {
         Bytes b = s.bare;
         b[s.at.patched_header() + FieldPos(1, kRecordName)] ^= 1;
         backup(s, b);
         Bytes a = s.patched;
         a[FieldPos(1, kRecordName)] ^= 1;
         archive(s, a);
       },
       RemoveResult::NothingInstalled, mismatch, BackupAfter::Deleted},
      // A backup whose old length and header are whole proves an archive of
      // that length and header original, whatever follows them.
      {"the old length and header only, beside the untouched archive: an install killed while writing the backup",
       [&](Scene& s) { backup(s, Head(s.backup, s.at.patched_length())); archive(s, s.original); restored(s); },
       RemoveResult::Removed, "", BackupAfter::Deleted},
      {"the old half whole and the rest not what an install writes, beside the untouched archive",
       [&](Scene& s) {
         Bytes b = s.bare;
         StoreLE32(b.data() + s.at.patched_length(), 0);  // a new length that was never written
         backup(s, b);
         archive(s, s.original);
         restored(s);
       },
       RemoveResult::Removed, "", BackupAfter::Deleted},
      {"the old half whole and the rest not what an install writes, beside the patched archive",
       [&](Scene& s) {
         Bytes b = s.bare;
         StoreLE32(b.data() + s.at.patched_length(), 0);
         backup(s, b);
       },
       RemoveResult::NothingInstalled, mismatch, BackupAfter::Deleted},
      // Changes cut short, which the backup still knows the way back from.
      {"the old header over the patched length: a cut that failed",
       [&](Scene& s) { old_header_at(s, s.patched.size()); restored(s); }, RemoveResult::Removed, "",
       BackupAfter::Deleted},
      {"the old header over part of the appended bytes: an install killed while appending",
       [&](Scene& s) { old_header_at(s, s.original.size() + 3); restored(s); }, RemoveResult::Removed, "",
       BackupAfter::Deleted},
      {"the old header at the old length: a backup whose deletion failed",
       [&](Scene& s) { old_header_at(s, s.original.size()); restored(s); }, RemoveResult::Removed, "",
       BackupAfter::Deleted},
      {"a header half old, half patched: a header write stopped short",
       [&](Scene& s) {
         Bytes a = s.patched;
         std::copy(s.original.begin(), s.original.begin() + RecordPos(2), a.begin());
         archive(s, a);
         restored(s);
       },
       RemoveResult::Removed, "", BackupAfter::Deleted},
      {"the old header over one byte more than the patched length",
       [&](Scene& s) { old_header_at(s, s.patched.size() + 1); }, RemoveResult::NothingInstalled, mismatch,
       BackupAfter::Deleted},
      {"the old header over one byte less than the old length",
       [&](Scene& s) { old_header_at(s, s.original.size() - 1); }, RemoveResult::NothingInstalled, mismatch,
       BackupAfter::Deleted},
      {"the old header, but a backup whose old length would cut into it",
       [&](Scene& s) {
         old_header_at(s, s.patched.size());
         Bytes b = s.bare;
         StoreLE32(b.data() + BackupLayout::kUnpatchedLength, s.h - 1);
         backup(s, b);
       },
       RemoveResult::NothingInstalled, mismatch, BackupAfter::Deleted},
  };

  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    env.folder.Write(kPath, scene.patched);
    env.folder.Write(kBackup, scene.backup);
    scene.expected.clear();
    e.set_up(scene);
    if (scene.expected.empty() && IsFile(env.folder, kPath)) scene.expected = env.folder.Read(kPath);
    const Bytes backup_before = IsFile(env.folder, kBackup) ? env.folder.Read(kBackup) : Bytes{};
    env.platform().messages.clear();

    EXPECT_EQ(LockedRemove(env.platform()), e.result);

    std::vector<std::string> shown;
    if (!e.message.empty()) shown.push_back(e.message);
    EXPECT_EQ(env.platform().messages, shown);
    switch (e.backup) {
      case BackupAfter::Deleted: EXPECT_FALSE(env.folder.Exists(kBackup)); break;
      case BackupAfter::Absent: EXPECT_FALSE(env.folder.Exists(kBackup)); break;
      case BackupAfter::Kept:
        EXPECT_TRUE(env.folder.Exists(kBackup));
        if (!backup_before.empty()) EXPECT_EQ(env.folder.Read(kBackup), backup_before);
        break;
    }
    if (!scene.expected.empty()) EXPECT_EQ(env.folder.Read(kPath), scene.expected);
    env.folder.Remove(kPath);
    env.folder.Remove(kBackup);
  }
}

// The length is compared first; a header is read only when the length
// could belong to the patched archive or to a change cut short.
TEST_F(PutBackTest, AnArchiveOfAnotherLengthIsNotRead) {
  for (size_t length : {scene.patched.size() + 1, scene.original.size() - 1, size_t(scene.h)}) {
    SCOPED_TRACE(length);
    Bytes a = scene.patched;
    a.resize(length, 0);
    env.folder.Write(kPath, a);
    env.folder.Write(kBackup, scene.backup);
    RecordingPlatform recorder(env.platform());
    EXPECT_EQ(PutArchiveBack(recorder, kPath).state, ArchiveLook::State::LeadsNowhere);
    for (const std::string& line : recorder.Only("read"))
      EXPECT_EQ(line.find(std::string(kPath) + " "), std::string::npos) << line;
    EXPECT_EQ(env.folder.Read(kPath), a);
  }
}

// No read asks for more than the backup holds: a header_size that the
// file's length cannot hold is refused before a block is allocated by it.
TEST_F(PutBackTest, AHugeHeaderSizeIsRefusedBeforeAnythingIsReadByIt) {
  for (uint32_t h : {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFAu, uint32_t(scene.h) + 1}) {
    SCOPED_TRACE(h);
    Bytes b = scene.backup;
    StoreLE32(b.data() + BackupLayout::kHeaderSize, h);
    env.folder.Write(kPath, scene.patched);
    env.folder.Write(kBackup, b);
    RecordingPlatform recorder(env.platform());
    EXPECT_EQ(PutArchiveBack(recorder, kPath).state, ArchiveLook::State::LeadsNowhere);
    for (const std::string& line : recorder.Only("read")) {
      const uint64_t n = std::stoull(line.substr(line.rfind(' ') + 1));
      EXPECT_LE(n, b.size()) << line;
    }
    EXPECT_EQ(env.folder.Read(kPath), scene.patched);
  }
}

// A backup no install could have written must not cut the archive it sits
// beside, and after it the game installs and removes as ever.
TEST_F(PutBackTest, AStrayTwelveByteBackupLeavesTheArchiveWhole) {
  for (uint32_t h : {0u, 12u}) {
    SCOPED_TRACE(h);
    env.folder.Write(kPath, scene.original);
    Bytes stray = Backup(0, h, Bytes(h, 0), 0xFFFFFFFFu, Bytes(h, 0));
    stray.resize(12);
    env.folder.Write(kBackup, stray);
    env.platform().messages.clear();
    // The archive holds no translation: there was nothing to remove.
    EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::NothingInstalled);
    EXPECT_EQ(env.platform().messages,
              std::vector<std::string>{MismatchMessage("data\\GAME00000.pac")});
    EXPECT_EQ(env.folder.Read(kPath), scene.original);
    EXPECT_FALSE(env.folder.Exists(kBackup));
    ASSERT_TRUE(PatchOne(env.platform(), kPath, kSet));
    EXPECT_EQ(env.folder.Read(kPath), scene.patched);
    EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::Removed);
    EXPECT_EQ(env.folder.Read(kPath), scene.original);
  }
}

// The remove deletes the backup only after its restored archive is on the
// disk, and on a mismatch only after the message has been dismissed.
TEST_F(PutBackTest, TheBackupGoesLast) {
  struct Order {
    const char* name;
    bool mismatch;
    std::vector<std::string> tail;
  };
  const std::string a = kPath, b = kBackup;
  const Order orders[] = {
      {"restored", false,
       {"write " + a + " " + std::to_string(scene.h), "flush " + a,
        "set-length " + a + " " + std::to_string(scene.original.size()), "flush " + a, "close " + a,
        "delete " + b}},
      {"discarded", true, {"message Файл бэкапа не соответствует файлу игры!\r\nАрхив data\\GAME00000.pac: его бэкап "
        "data\\GAME00000.pac.jbak не возвращает оригинал этого архива.",
        "delete " + b}},
  };
  for (const Order& o : orders) {
    SCOPED_TRACE(o.name);
    Bytes archive = scene.patched;
    if (o.mismatch) archive.push_back(0);
    env.folder.Write(kPath, archive);
    env.folder.Write(kBackup, scene.backup);
    RecordingPlatform recorder(env.platform());
    LockedRemove(recorder);
    // What the remove did to this archive, its backup and the player; the
    // other rows are only looked at.
    std::vector<std::string> log;
    for (const std::string& line : recorder.log) {
      const size_t space = line.find(' ');
      if (line.rfind("message ", 0) == 0 || line.compare(space + 1, a.size(), a) == 0) log.push_back(line);
    }
    ASSERT_GE(log.size(), o.tail.size());
    EXPECT_EQ(std::vector<std::string>(log.end() - o.tail.size(), log.end()), o.tail);
    // The backup was read whole and closed before the archive was changed.
    const auto close_backup = std::find(log.begin(), log.end(), "close " + b);
    const auto write_archive = std::find(log.begin(), log.end(), "write " + a + " " + std::to_string(scene.h));
    EXPECT_LT(close_backup, write_archive);
    EXPECT_NE(close_backup, log.end());
  }
}

// --- RemoveTranslation over the seven archives it knows -------------------

class RemoveTranslationTest : public ::testing::Test {
 protected:
  // The translation is kSet, so an archive it patched is known for ours.
  TestEnv env{{{129, kSet}, {130, kSet}, {135, kSet}}};
  std::map<std::string, Bytes> originals;

  // Puts the archive of a row there, patched beside its backup.
  void Patched(const std::string& path) {
    originals[path] = SmallArchive(uint8_t(originals.size() + 1));
    env.folder.Write(path, originals[path]);
    ASSERT_TRUE(PatchOne(env.platform(), path, kSet));
  }
  std::vector<std::string> AllRows() const {
    std::vector<std::string> rows;
    for (const catalogue::RemoveTarget& t : catalogue::kRemoveOrder) rows.push_back(t.path);
    return rows;
  }
};

TEST_F(RemoveTranslationTest, WithNoBackupAnywhereNothingIsAttempted) {
  for (const std::string& path : AllRows()) env.folder.Write(path, SmallArchive(9));
  auto before = env.Snapshot();
  RecordingPlatform recorder(env.platform());
  EXPECT_EQ(LockedRemove(recorder), RemoveResult::NothingInstalled);
  EXPECT_TRUE(env.platform().messages.empty());
  // It looks at the install's archives for the translation, and only looks.
  for (const char* change : {"open-update", "create", "write", "set-length", "delete"})
    EXPECT_TRUE(recorder.Only(change).empty()) << change;
  EXPECT_EQ(env.Snapshot(), before);
}

// Rows 1 to 3 are attempted whenever their backup is there; rows 4 to 7
// only when their archive is there too, and their backup is looked for
// only then.
TEST_F(RemoveTranslationTest, EachRowByItsRule) {
  enum class Present { BackupOnly, ArchiveOnly, Both };
  for (const catalogue::RemoveTarget& row : catalogue::kRemoveOrder) {
    for (Present present : {Present::BackupOnly, Present::ArchiveOnly, Present::Both}) {
      const std::string path = row.path, backup = path + ".jbak";
      SCOPED_TRACE(path + " " + std::to_string(int(present)));
      env.folder.Remove(".\\data");
      env.folder.Remove(".\\DLC");
      env.platform().messages.clear();
      Patched(path);
      if (present == Present::BackupOnly) env.folder.Remove(path);
      if (present == Present::ArchiveOnly) env.folder.Remove(backup);

      RecordingPlatform recorder(env.platform());
      const bool result = RemoveSucceeded(LockedRemove(recorder));

      const bool looked_for_backup =
          std::count(recorder.log.begin(), recorder.log.end(), "exists " + backup) == 1;
      const bool attempted =
          std::count(recorder.log.begin(), recorder.log.end(), "open-read " + backup) == 1;
      switch (present) {
        case Present::Both:
          EXPECT_TRUE(result);
          EXPECT_TRUE(attempted);
          EXPECT_EQ(env.folder.Read(path), originals[path]);
          EXPECT_FALSE(env.folder.Exists(backup));
          break;
        case Present::ArchiveOnly: {
          // An archive of the install still holds the translation, and
          // nothing leads it back: the remove says so, and fails.
          const bool install_row = path == catalogue::kGameData.path || path == catalogue::kSystemData.path ||
                                   path == catalogue::kDlc6.path;
          EXPECT_EQ(result, !install_row);
          EXPECT_FALSE(attempted);
          EXPECT_TRUE(looked_for_backup);
          EXPECT_EQ(env.platform().messages,
                    install_row ? std::vector<std::string>{StillTranslated(path.substr(2))}
                                : std::vector<std::string>{});
          break;
        }
        case Present::BackupOnly:
          EXPECT_EQ(looked_for_backup, !row.only_when_present);
          EXPECT_EQ(attempted, !row.only_when_present);
          EXPECT_EQ(result, row.only_when_present);
          EXPECT_EQ(env.platform().messages,
                    row.only_when_present
                        ? std::vector<std::string>{}
                        : std::vector<std::string>{cp1251::FromUtf16(
                              u"Нет файла игры " + cp1251::ToUtf16(path.substr(2)) +
                              u", а его бэкап есть: вернуть этот архив нечем.")});
          EXPECT_TRUE(env.folder.Exists(backup));
          break;
      }
    }
  }
}

// Every row is looked at, its files opened, before the first archive
// changes, and the restores follow the table's order.
TEST_F(RemoveTranslationTest, AllSevenInTableOrderAfterEveryLook) {
  for (const std::string& path : AllRows()) Patched(path);
  RecordingPlatform recorder(env.platform());
  EXPECT_EQ(LockedRemove(recorder), RemoveResult::Removed);
  EXPECT_TRUE(env.platform().messages.empty());

  std::vector<std::string> expected_opens;
  for (const std::string& path : AllRows()) expected_opens.push_back("open-read " + path + ".jbak");
  EXPECT_EQ(recorder.Only("open-read"), expected_opens);
  std::vector<std::string> expected_writes;
  for (const std::string& path : AllRows())
    expected_writes.push_back("write " + path + " " + std::to_string(TableSize(originals[path])));
  EXPECT_EQ(recorder.Only("write"), expected_writes);
  size_t last_look = 0, first_change = recorder.log.size();
  for (size_t i = 0; i < recorder.log.size(); ++i) {
    const std::string& line = recorder.log[i];
    if (line.rfind("exists ", 0) == 0 || line.rfind("open-", 0) == 0) last_look = i;
    if (line.rfind("write ", 0) == 0 || line.rfind("delete ", 0) == 0) first_change = std::min(first_change, i);
  }
  EXPECT_LT(last_look, first_change);
  for (const std::string& path : AllRows()) {
    EXPECT_EQ(env.folder.Read(path), originals[path]) << path;
    EXPECT_FALSE(env.folder.Exists(path + ".jbak")) << path;
  }
}

// Only the first failure of a run is reported; the later ones have the same
// effects on their files, and the archives around them are still restored.
// A backup that leads nowhere beside an archive without our translation
// costs nothing, whichever of the seven rows it is in.
TEST_F(RemoveTranslationTest, OnlyTheFirstFailureIsReported) {
  const std::string game = catalogue::kRemoveOrder[0].path;
  const std::string game1 = catalogue::kRemoveOrder[1].path;
  const std::string system = catalogue::kRemoveOrder[2].path;
  const std::string dlc7 = catalogue::kRemoveOrder[3].path;
  const std::string dlc8 = catalogue::kRemoveOrder[4].path;
  struct Failure {
    const char* name;
    std::function<void()> make;
    std::vector<std::string> messages;
    RemoveResult result;
  };
  const Failure failures[] = {
      {"a folder in place of the game data 1 backup, the system data archive gone",
       [&] {
         env.folder.Write(game1 + ".jbak\\x", {1});
         env.folder.Remove(system);
       },
       {CannotOpenBackup("data\\GAME00001.pac.jbak")}, RemoveResult::NoWayBack},
      {"the system data archive gone, then a backup that leads nowhere",
       [&] { env.folder.Remove(system); },
       {cp1251::FromUtf16(u"Нет файла игры data\\SYSTEM00000.pac, а его бэкап есть: вернуть этот архив нечем.")},
       RemoveResult::NoWayBack},
      {"a backup that leads nowhere beside game data 1, the system data archive put back by the file check",
       [&] {
         env.folder.Write(game1 + ".jbak", Bytes(12, 0));
         env.folder.Write(system, originals[system]);
       },
       {MismatchMessage("data\\GAME00001.pac")}, RemoveResult::Removed},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    env.folder.Remove(".\\data");
    env.folder.Remove(".\\DLC");
    env.platform().messages.clear();
    originals.clear();
    for (const std::string& path : {game, system, dlc7}) Patched(path);
    env.folder.Write(game1, SmallArchive(7));
    env.folder.Write(dlc8, SmallArchive(8));
    env.folder.Write(dlc8 + ".jbak", Bytes(12, 0));  // leads nowhere
    f.make();

    EXPECT_EQ(LockedRemove(env.platform()), f.result);
    EXPECT_EQ(env.platform().messages, f.messages);
    for (const std::string& path : {game, dlc7}) {
      EXPECT_EQ(env.folder.Read(path), originals[path]) << path;
      EXPECT_FALSE(env.folder.Exists(path + ".jbak")) << path;
    }
    EXPECT_EQ(env.folder.Read(game1), SmallArchive(7));
    EXPECT_EQ(env.folder.Read(dlc8), SmallArchive(8));
    EXPECT_FALSE(env.folder.Exists(dlc8 + ".jbak"));
  }
}

// While one archive of the install holds our translation and no backup
// leads it back, the remove changes nothing, not even the archives it
// could put back: the game half translated is broken. It names the archive
// and the game's file check, which gives every original back; a remove
// then clears the backups left.
TEST_F(RemoveTranslationTest, ATranslationWithNoWayBackStopsTheRemoveBeforeAnyChange) {
  const std::string game = catalogue::kGameData.path, system = catalogue::kSystemData.path,
                    dlc6 = catalogue::kDlc6.path, backup = system + ".jbak";
  struct Case {
    const char* name;
    std::function<void()> make;
    std::vector<std::string> after_file_check;  // what the remove says once the originals are back
  };
  const Case cases[] = {
      {"a folder in place of its backup",
       [&] {
         env.folder.Remove(backup);
         env.folder.Write(backup + "\\x", {1});
       },
       {CannotOpenBackup("data\\SYSTEM00000.pac.jbak")}},
      {"a pipe in place of its backup",
       [&] {
         env.folder.Remove(backup);
         ASSERT_EQ(::mkfifo(env.folder.HostPath(backup).c_str(), 0644), 0);
       },
       {CannotOpenBackup("data\\SYSTEM00000.pac.jbak")}},
      {"a backup that leads nowhere", [&] { env.folder.Write(backup, Bytes(12, 0)); },
       {MismatchMessage("data\\SYSTEM00000.pac")}},
      {"no backup", [&] { env.folder.Remove(backup); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env.folder.Remove(".\\data");
    env.folder.Remove(".\\DLC");
    originals.clear();
    for (const std::string& path : {game, system, dlc6}) Patched(path);
    c.make();
    const auto before = env.Snapshot();
    env.platform().messages.clear();
    RecordingPlatform recorder(env.platform());
    EXPECT_EQ(LockedRemove(recorder), RemoveResult::NoWayBack);
    EXPECT_EQ(env.platform().messages, std::vector<std::string>{StillTranslated("data\\SYSTEM00000.pac")});
    EXPECT_EQ(env.Snapshot(), before);
    for (const char* change : {"write", "set-length", "delete"}) EXPECT_TRUE(recorder.Only(change).empty()) << change;
    EXPECT_EQ(StatusOf(env.platform(), system), ArchiveStatus::TranslatedWithoutBackup);

    // The launcher's file check.
    for (const std::string& path : {game, system, dlc6}) env.folder.Write(path, originals[path]);
    env.platform().messages.clear();
    EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::Removed);
    EXPECT_EQ(env.platform().messages, c.after_file_check);
    for (const std::string& path : {game, system, dlc6}) {
      EXPECT_EQ(env.folder.Read(path), originals[path]) << path;
      EXPECT_FALSE(IsFile(env.folder, path + ".jbak")) << path;
    }
  }
}

// A file error on one archive once archives have begun to change stops
// only that one: the others go back, each by itself, and the one left
// keeps its backup, from which the next remove finishes it.
TEST_F(RemoveTranslationTest, AFileErrorOnOneArchiveLeavesOnlyThatOneForTheNextRemove) {
  // Fails the first write at the start of the system data archive, its table's.
  class FailingTableWrite : public ForwardingPlatform {
   public:
    using ForwardingPlatform::ForwardingPlatform;

   protected:
    std::unique_ptr<ForwardingFile> Watch(std::unique_ptr<ForwardingFile> file, const std::string& path) override {
      if (path != catalogue::kSystemData.path) return file;
      class Failing : public ForwardingFile {
       public:
        using ForwardingFile::ForwardingFile;
        void Write(const void* data, uint32_t n) override {
          if (position() == 0) throw FileError(FileErrorKind::HardIO, u"/игра/data/SYSTEM00000.pac");
          ForwardingFile::Write(data, n);
        }
      };
      return std::make_unique<Failing>(std::move(file));
    }
  };
  const std::string game = catalogue::kGameData.path, system = catalogue::kSystemData.path,
                    dlc6 = catalogue::kDlc6.path;
  for (const std::string& path : {game, system, dlc6}) Patched(path);
  const Bytes translated_system = env.folder.Read(system);
  FailingTableWrite failing(env.platform());
  EXPECT_EQ(LockedRemove(failing), RemoveResult::Unfinished);
  ASSERT_EQ(env.platform().shown_file_errors.size(), 1u);
  EXPECT_EQ(env.platform().shown_file_errors[0].kind(), FileErrorKind::HardIO);
  EXPECT_EQ(env.platform().messages,
            std::vector<std::string>{cp1251::FromUtf16(
                u"Архив data\\SYSTEM00000.pac не возвращён из-за этой ошибки; его бэкап сохранён, "
                u"а остальные архивы русификатор возвращает дальше.")});
  EXPECT_EQ(cp1251::ToUtf16(std::string(ClosingMessage(RemoveResult::Unfinished))),
            u"Русификатор удалён не до конца: архив, названный выше, ещё не возвращён.\r\n"
            u"Устраните причину ошибки и нажмите «Удалить» ещё раз: бэкап вернёт и его.");
  for (const std::string& path : {game, dlc6}) {
    EXPECT_EQ(env.folder.Read(path), originals[path]) << path;
    EXPECT_FALSE(env.folder.Exists(path + ".jbak")) << path;
  }
  EXPECT_EQ(env.folder.Read(system), translated_system);
  EXPECT_EQ(StatusOf(env.platform(), system), ArchiveStatus::Translated);

  env.platform().messages.clear();
  EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::Removed);
  EXPECT_TRUE(env.platform().messages.empty());
  EXPECT_EQ(env.folder.Read(system), originals[system]);
  EXPECT_FALSE(env.folder.Exists(system + ".jbak"));
}

TEST_F(RemoveTranslationTest, ABackupThatCannotBeDeletedLeavesTheResultTrue) {
  class KeepingFiles : public RecordingPlatform {
   public:
    using RecordingPlatform::RecordingPlatform;
    void DeleteFile(const std::string&) override {}
  };
  const std::string game = catalogue::kRemoveOrder[0].path;
  Patched(game);
  KeepingFiles keeping(env.platform());
  EXPECT_EQ(LockedRemove(keeping), RemoveResult::Removed);
  EXPECT_EQ(env.folder.Read(game), originals[game]);
  // What it leaves is the end of a change, which the next run finishes.
  EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::Removed);
  EXPECT_FALSE(env.folder.Exists(game + ".jbak"));
  EXPECT_EQ(env.folder.Read(game), originals[game]);
}

}  // namespace
