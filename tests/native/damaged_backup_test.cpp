#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "recovery_check.h"
#include "backup_file.h"
#include "cp1251.h"
#include "format_reader.h"
#include "game_status.h"
#include "generated_game.h"
#include "install.h"
#include "le.h"
#include "locked_run.h"
#include "memory_platform.h"
#include "patch_one.h"
#include "recording_platform.h"
#include "restore.h"
#include "catalogue.h"
#include "test_env.h"

// Backups that the program did not leave as they are: written by an older
// install without a trailer, damaged by a disk or a player, claiming a
// table no archive has, or not readable. None of them may change an archive
// into something that is neither the game's original nor our translation.
namespace {

using fixture::Bytes;

constexpr char kGame[] = ".\\data\\GAME00000.pac";

const std::string kMismatch = MismatchMessage("data\\GAME00000.pac");
// The mismatch message, naming whichever archive of the remove's it is.
bool SaysMismatch(const std::vector<std::string>& messages) {
  for (const catalogue::RemoveTarget& target : catalogue::kRemoveOrder)
    if (messages == std::vector<std::string>{MismatchMessage(std::string(target.path).substr(2))}) return true;
  return false;
}
// How the remove's message begins when it names an archive that keeps the
// translation with no way back, shown as "data\\GAME00000.pac".
std::string StillTranslatedStart(const std::string& shown) {
  return cp1251::FromUtf16(u"Архив ") + shown + cp1251::FromUtf16(u" русифицирован, а бэкапа, который вернул бы его оригинал, нет");
}

std::string CannotOpenBackup(const std::string& shown_path) {
  return cp1251::FromUtf16(u"Не удалось открыть для чтения файл бэкапа ") + shown_path +
         cp1251::FromUtf16(
             u".\r\nЕсли это файл, разрешите его чтение и не удаляйте: по нему русификатор возвращает "
             u"архив игры. Если это не файл (папка, канал), уберите его. Затем попробуйте ещё раз.");
}

// --- The older format -------------------------------------------------------

// The three files as an install wrote them before backups had a trailer:
// the archive before, the archive after, and its backup.
TEST(OlderBackups, ABackupWithoutATrailerStillLeadsBack) {
  const std::string dir = std::string(FIXTURES_DIR) + "/backup_without_trailer/";
  const Bytes original = fixture::ReadHostFile(dir + "GAME00000.pac.original");
  const Bytes patched = fixture::ReadHostFile(dir + "GAME00000.pac");
  const Bytes backup = fixture::ReadHostFile(dir + "GAME00000.pac.jbak");
  ASSERT_EQ(backup.size(), 12u + 2 * (20 + 5 * 288));

  TestEnv env{{}};
  env.folder.Write(kGame, patched);
  env.folder.Write(std::string(kGame) + ".jbak", backup);
  EXPECT_EQ(StatusOf(env.platform(), kGame), ArchiveStatus::Translated);
  EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::Removed);
  EXPECT_TRUE(env.platform().messages.empty());
  EXPECT_EQ(env.folder.Read(kGame), original);
  EXPECT_FALSE(env.folder.Exists(std::string(kGame) + ".jbak"));

  // Beside the original, it proves it original and goes without a word.
  env.folder.Write(std::string(kGame) + ".jbak", backup);
  EXPECT_EQ(StatusOf(env.platform(), kGame), ArchiveStatus::Original);
  EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::Removed);
  EXPECT_TRUE(env.platform().messages.empty());
  EXPECT_EQ(env.folder.Read(kGame), original);
  EXPECT_FALSE(env.folder.Exists(std::string(kGame) + ".jbak"));
}

// An archive with, beside ordinary entries, those whose records only one
// check of an older backup tells from damage: an uncompressed entry with
// both sizes equal (e\0), and two empty entries at the end, one
// uncompressed (e\5), one compressed with both sizes 0 (e\6). The set
// replaces e\1 and e\3; e\4's data lie after theirs.
Bytes OlderInstallsArchive() {
  std::vector<fixture::Entry> entries;
  for (int i = 0; i < 5; ++i) entries.push_back({"e\\" + std::to_string(i), Bytes(12 + i, uint8_t(0x30 + i))});
  entries[0].compressed = 0;
  entries.push_back({"e\\5", {}, 0});
  entries.push_back({"e\\6", {}, 1});
  Bytes archive = fixture::MakeArchive(entries, 3);
  StoreLE32(archive.data() + FieldPos(0, kRecordSizeA), 12);
  StoreLE32(archive.data() + FieldPos(6, kRecordSizeA), 0);
  return archive;
}

const Bytes kOlderInstallsSet = fixture::MakeSet({{1, "e\\1", Bytes(7, 0xA1)}, {3, "e\\3", Bytes(5, 0xA3)}});

// The archive before and after an install, and the backup as installs
// wrote it before backups had a trailer (the same fields, no trailer).
struct OlderInstall {
  Bytes original, patched, backup;
  BackupLayout at;
};

OlderInstall InstallTheOldWay() {
  MemoryPlatform platform;
  OlderInstall made;
  made.original = OlderInstallsArchive();
  platform.Put(kGame, made.original);
  EXPECT_TRUE(PatchOne(platform, kGame, kOlderInstallsSet));
  made.patched = platform.Get(kGame).bytes;
  made.backup = platform.Get(std::string(kGame) + ".jbak").bytes;
  made.at = BackupLayout{TableSize(made.original)};
  made.backup.resize(made.at.fields_end());
  return made;
}

// Where a field of record `number` lies in a backup's old header.
uint64_t OldField(uint32_t number, uint32_t field) { return BackupLayout::kUnpatchedHeader + FieldPos(number, field); }

void AddTo(Bytes& bytes, uint64_t at, uint32_t delta) {
  StoreLE32(bytes.data() + at, LoadLE32(bytes.data() + at) + delta);
}

// What the remove says beside the translation when the backup leads
// nowhere: it changes nothing.
const std::string kStillTranslated = cp1251::FromUtf16(
    u"Архив data\\GAME00000.pac русифицирован, а бэкапа, который вернул бы его оригинал, нет, "
    u"поэтому русификатор не вернул ни одного архива: иначе игра осталась бы русифицированной "
    u"наполовину.\r\nПроверьте целостность файлов игры в её лаунчере: это вернёт оригиналы всех "
    u"архивов. Оставшиеся бэкапы затем уберёт кнопка «Удалить».");

// Older backups damaged so that one check alone refuses each, beside the
// archive it was written for and beside the original put back: neither the
// status nor the remove takes them, the archive stays as it is, and the
// next remove and status say what is left to do. Without its check, each
// damage to the old half would be written into the archive; the shorter
// new length would pass for a backup of the original.
TEST(OlderBackups, OnesNoInstallCouldHaveWrittenAreRefused) {
  const OlderInstall o = InstallTheOldWay();
  const uint32_t h = uint32_t(o.at.header_size);
  struct Row {
    const char* name;
    std::function<void(Bytes&)> spoil;
  };
  const Row rows[] = {
      // The install writes size_a = size_b for a record it replaces: e\5's
      // sizes differ.
      {"the old size_a of an untouched uncompressed entry with unequal sizes one more",
       [&](Bytes& b) { AddTo(b, OldField(5, kRecordSizeA), 1); }},
      // ... and compressed = 0: e\6 is compressed.
      {"the old size_a of an untouched compressed empty entry one more",
       [&](Bytes& b) { AddTo(b, OldField(6, kRecordSizeA), 1); }},
      // ... and points it past the old end: e\0's data lie inside.
      {"the old offset of an untouched uncompressed entry with equal sizes one more",
       [&](Bytes& b) { AddTo(b, OldField(0, fixture::kRecordOffset), 1); }},
      // The data appended begin at the old length.
      {"an old length 1 longer", [&](Bytes& b) { AddTo(b, BackupLayout::kUnpatchedLength, 1); }},
      // ... and end at the new one.
      {"a new length 1 shorter", [&](Bytes& b) { AddTo(b, o.at.patched_length(), uint32_t(-1)); }},
      // A replaced entry's data lay inside the archive.
      {"the old offset of a replaced entry 2^20 further",
       [&](Bytes& b) { AddTo(b, OldField(3, fixture::kRecordOffset), 1u << 20); }},
      // An install that replaced nothing: only the old length says where
      // the archive ended, and it cannot end inside its table.
      {"nothing replaced, and an old length 1 short of the table",
       [&](Bytes& b) {
         std::copy(b.begin() + BackupLayout::kUnpatchedHeader, b.begin() + o.at.patched_length(),
                   b.begin() + o.at.patched_header());
         StoreLE32(b.data() + o.at.patched_length(), uint32_t(o.original.size()));
         StoreLE32(b.data() + BackupLayout::kUnpatchedLength, h - 1);
       }},
  };
  const std::string backup_path = std::string(kGame) + ".jbak";
  for (const Row& row : rows) {
    for (const bool beside_original : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (beside_original ? ", beside the original" : ", beside the translation"));
      TestEnv env{{{129, kOlderInstallsSet}}};
      const Bytes& archive = beside_original ? o.original : o.patched;
      Bytes backup = o.backup;
      row.spoil(backup);
      env.folder.Write(kGame, archive);
      env.folder.Write(backup_path, backup);

      EXPECT_EQ(StatusOf(env.platform(), kGame),
                beside_original ? ArchiveStatus::BadBackup : ArchiveStatus::TranslatedWithoutBackup);
      // Beside the original the backup costs nothing and goes; beside the
      // translation nothing is changed, and only the launcher's file check,
      // which the message names, gives the original back.
      EXPECT_EQ(LockedRemove(env.platform()),
                beside_original ? RemoveResult::NothingInstalled : RemoveResult::NoWayBack);
      EXPECT_EQ(env.platform().messages, std::vector<std::string>{beside_original ? kMismatch : kStillTranslated});
      EXPECT_EQ(env.folder.Read(kGame), archive);
      EXPECT_EQ(env.folder.Exists(backup_path), !beside_original);

      // The next remove says the same, and changes nothing either.
      env.platform().messages.clear();
      if (beside_original) {
        EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::NothingInstalled);
        EXPECT_TRUE(env.platform().messages.empty());
      } else {
        EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::NoWayBack);
        EXPECT_EQ(env.platform().messages, std::vector<std::string>{kStillTranslated});
        EXPECT_EQ(StatusOf(env.platform(), kGame), ArchiveStatus::TranslatedWithoutBackup);
      }
      EXPECT_EQ(env.folder.Read(kGame), archive);
    }
  }
}

// Every single-bit flip of an older backup, beside the archive it was
// written for and beside the original put back: the remove refuses it and
// leaves the archive as it was, or puts back the original byte for byte.
// Two places cannot be told from a real backup, and there the remove
// writes back what the backup says: the old fields of a replaced record
// (the game's own values, which the install overwrote: any compressed flag
// and unpacked size is one a table could hold, and so is any offset and
// size_b that keep the data inside the archive), and an old length cut to
// anywhere past the replaced entries' data (what lies after it belongs to
// entries the install did not touch). The oracle is the original archive
// kept aside.
TEST(OlderBackups, EveryBitFlippedLeadsNowhereOrBackExceptWhereNoCheckCanTell) {
  const OlderInstall o = InstallTheOldWay();
  const uint32_t h = uint32_t(o.at.header_size);
  const uint64_t length = o.original.size();
  const uint32_t replaced[] = {1, 3};
  // Where the data of an entry end, as a record gives them.
  auto data_end = [&](const Bytes& archive, uint32_t r) {
    return h + uint64_t(RecordField(archive, r, fixture::kRecordOffset)) + RecordField(archive, r, fixture::kRecordSizeB);
  };
  uint64_t replaced_data_end = 0;
  for (uint32_t r : replaced) replaced_data_end = std::max(replaced_data_end, data_end(o.original, r));
  // The archive the remove may leave when the flip lies where no check can
  // tell it; empty when it lies elsewhere.
  auto what_the_backup_says = [&](uint64_t at, int bit) -> Bytes {
    Bytes archive = o.original;
    if (at < BackupLayout::kUnpatchedLength + 4) {
      uint8_t bytes[4];
      StoreLE32(bytes, uint32_t(length));
      bytes[at] ^= uint8_t(1 << bit);
      const uint32_t cut = LoadLE32(bytes);
      if (cut >= length || cut < replaced_data_end) return {};
      archive.resize(cut);
      return archive;
    }
    for (uint32_t r : replaced) {
      const uint64_t fields = OldField(r, kRecordSizeA);
      if (at < fields || at >= fields + 16) continue;
      archive[at - BackupLayout::kUnpatchedHeader] ^= uint8_t(1 << bit);
      return data_end(archive, r) <= length ? archive : Bytes{};
    }
    return {};
  };

  int refused = 0, back = 0, as_the_backup_says = 0;
  std::vector<std::string> wrong;
  for (uint64_t at = 0; at < o.backup.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes backup = o.backup;
      backup[at] ^= uint8_t(1 << bit);
      for (const bool beside_original : {false, true}) {
        MemoryPlatform platform;
        platform.embedded[129] = kOlderInstallsSet;
        const Bytes& before = beside_original ? o.original : o.patched;
        platform.Put(kGame, before);
        platform.Put(std::string(kGame) + ".jbak", backup);
        LockedRemove(platform);
        const Bytes& after = platform.Get(kGame).bytes;
        const bool said_mismatch = platform.messages == std::vector<std::string>{kMismatch} ||
                                   platform.messages == std::vector<std::string>{kStillTranslated};
        if (after == o.original) {
          ++back;
        } else if (after == before && said_mismatch) {
          ++refused;
        } else if (after == what_the_backup_says(at, bit)) {
          ++as_the_backup_says;
        } else if (wrong.size() < 10) {
          wrong.push_back("bit " + std::to_string(bit) + " of byte " + std::to_string(at) +
                          (beside_original ? ", beside the original" : ", beside the translation"));
        }
      }
    }
  }
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
  std::printf("%d runs: %d refused, %d end as the original, %d as the backup says where no check can tell\n",
              refused + back + as_the_backup_says, refused, back, as_the_backup_says);
}

// --- A table larger than any archive's ---------------------------------------

// A backup whose head claims `count` records and whose length holds both
// headers, though hardly a byte of it is written.
void PutSparseBackup(MemoryPlatform& platform, const std::string& path, uint32_t count) {
  const BackupLayout at{TableSize(count)};
  const uint32_t h = uint32_t(at.header_size);
  Bytes head(BackupLayout::kUnpatchedHeader + kArchiveHeadSize);
  StoreLE32(head.data() + BackupLayout::kUnpatchedLength, h);  // an old length the table fits in
  StoreLE32(head.data() + BackupLayout::kHeaderSize, h);
  StoreLE32(head.data() + BackupLayout::kUnpatchedHeader + fixture::kCountAt, count);
  platform.Put(path, head);
  platform.OpenSharedUpdate(path)->SetLength(at.fields_end());
}

// An archive holds at most 2^18 records; a backup claiming more is refused
// before anything is allocated by its header_size.
TEST(HugeBackupTables, MoreRecordsThanAnArchiveMayHoldAreRefusedUnread) {
  for (uint32_t count : {1u << 22, (1u << 18) + 1}) {
    SCOPED_TRACE(count);
    MemoryPlatform platform;
    PutSparseBackup(platform, "a.jbak", count);
    EXPECT_FALSE(ReadBackup(*platform.OpenSharedRead("a.jbak")).has_value());
  }
  MemoryPlatform platform;
  PutSparseBackup(platform, "a.jbak", 1u << 18);
  EXPECT_TRUE(ReadBackup(*platform.OpenSharedRead("a.jbak")).has_value());
}

// As a player meets it: an 8 KiB sparse backup claiming 2^22 records leads
// nowhere, says so with the mismatch message (not that memory ran out), and
// the next install and remove work as ever.
TEST(HugeBackupTables, ASparseBackupClaiming4MRecordsLeadsNowhere) {
  TestEnv env{{}};
  std::vector<fixture::Entry> entries;
  for (int i = 0; i < 3; ++i) entries.push_back({"e\\" + std::to_string(i), Bytes(9, uint8_t(i))});
  const Bytes original = fixture::MakeArchive(entries, 7);
  const Bytes set = fixture::MakeSet({{1, "e\\1", Bytes(4, 0xA1)}});
  env.folder.Write(kGame, original);
  ASSERT_TRUE(PatchOne(env.platform(), kGame, set));
  const Bytes patched = env.folder.Read(kGame);

  const uint32_t count = 1u << 22;
  const BackupLayout at{TableSize(count)};
  Bytes head(8192);
  StoreLE32(head.data() + BackupLayout::kUnpatchedLength, uint32_t(patched.size()));
  StoreLE32(head.data() + BackupLayout::kHeaderSize, uint32_t(at.header_size));
  std::copy(patched.begin(), patched.begin() + kArchiveHeadSize, head.begin() + BackupLayout::kUnpatchedHeader);
  StoreLE32(head.data() + BackupLayout::kUnpatchedHeader + fixture::kCountAt, count);
  const std::string backup = std::string(kGame) + ".jbak";
  env.folder.Write(backup, head);
  std::filesystem::resize_file(env.folder.HostPath(backup), at.fields_end());

  EXPECT_EQ(StatusOf(env.platform(), kGame), ArchiveStatus::BadBackup);
  // The archive holds none of the shipped translation: once its backup is
  // discarded, there is nothing left to remove.
  EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::NothingInstalled);
  EXPECT_EQ(env.platform().messages, std::vector<std::string>{kMismatch});
  EXPECT_EQ(env.folder.Read(kGame), patched);
  EXPECT_FALSE(env.folder.Exists(backup));

  env.folder.Write(kGame, original);
  ASSERT_TRUE(PatchOne(env.platform(), kGame, set));
  EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::Removed);
  EXPECT_EQ(env.folder.Read(kGame), original);
}

// --- A backup that cannot be read -------------------------------------------

// The host as it is, but one file does not open for reading, as a file of
// mode 200 does not for an ordinary user.
class UnreadableFile : public RecordingPlatform {
 public:
  UnreadableFile(Platform& inner, std::string path) : RecordingPlatform(inner), path_(std::move(path)) {}
  Opened<InFile> OpenSharedRead(const std::string& path) override {
    if (path == path_) return FileErrorKind::AccessDenied;
    return RecordingPlatform::OpenSharedRead(path);
  }

 private:
  std::string path_;
};

// It is never replaced or deleted: the remove says it cannot open it and
// changes nothing, the install stops on it before it writes anything, and
// once it can be read again the remove takes every way back.
TEST(UnreadableBackups, AreNeverReplacedAndTheRemoveTakesThemOnceReadable) {
  TestEnv env{ShippedSets(SETS_DIR)};
  env.folder.AddGame(true);
  const std::map<std::string, Bytes> originals = {{fixture::kGameData, env.folder.Read(fixture::kGameData)},
                                                  {fixture::kSystemData, env.folder.Read(fixture::kSystemData)},
                                                  {fixture::kDlc6, env.folder.Read(fixture::kDlc6)}};
  ASSERT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
  const std::string dlc_backup = std::string(fixture::kDlc6) + ".jbak";
  const Bytes translated_dlc = env.folder.Read(fixture::kDlc6);
  const Bytes backup = env.folder.Read(dlc_backup);
  UnreadableFile unreadable(env.platform(), dlc_backup);
  const std::string said = CannotOpenBackup("DLC\\VSKFDLC000000006\\VSKFDLC00000000600000.pac.jbak");

  const auto installed = env.Snapshot();
  EXPECT_EQ(LockedRemove(unreadable), RemoveResult::NotPermitted);
  EXPECT_EQ(env.platform().messages, std::vector<std::string>{said});
  EXPECT_EQ(env.Snapshot(), installed);
  EXPECT_EQ(env.folder.Read(fixture::kDlc6), translated_dlc);
  EXPECT_EQ(env.folder.Read(dlc_backup), backup);

  EXPECT_EQ(StatusOf(unreadable, fixture::kDlc6), ArchiveStatus::UnreadableBackup);
  env.platform().messages.clear();
  const auto before = env.Snapshot();
  unreadable.log.clear();
  EXPECT_EQ(LockedInstall(unreadable), InstallResult::Failed);
  EXPECT_EQ(env.platform().messages, std::vector<std::string>{said});
  EXPECT_EQ(env.Snapshot(), before);
  EXPECT_TRUE(unreadable.Only("write").empty());

  env.platform().messages.clear();
  EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::Removed);
  EXPECT_TRUE(env.platform().messages.empty());
  for (const auto& [path, bytes] : originals) {
    EXPECT_EQ(env.folder.Read(path), bytes) << path;
    EXPECT_FALSE(env.folder.Exists(path + ".jbak")) << path;
  }
}

// --- The damaged-backup fuzz --------------------------------------------------

int FromEnvironment(const char* name, int otherwise) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : otherwise;
}

// The parts of a backup, in their order.
enum Part { kHead, kOldHeader, kNewLength, kNewHeader, kTag, kDigest, kParts };
const char* const kPartNames[] = {"head", "old header", "new length", "new header", "trailer tag", "digest"};

enum Kind { kBitFlip, kZeroed, kCut, kLengthField, kKinds };
const char* const kKindNames[] = {"bit flip", "zeroed range", "cut", "changed length field"};

struct Damage {
  std::string path;
  Part part;
  Kind kind;
  bool original_back;  // the original archive put back, as the launcher's file check does
  std::string what;
};

// Where each part of a backup of header size h begins; the last is its end.
std::vector<uint64_t> PartStarts(uint64_t h) {
  const BackupLayout at{h};
  return {BackupLayout::kUnpatchedLength, BackupLayout::kUnpatchedHeader, at.patched_length(),
          at.patched_header(), at.fields_end(), at.digest(), at.end()};
}

// Damages the backup in the part given; a changed length field is one of
// the lengths that part holds.
std::string Spoil(Bytes& backup, Part part, Kind kind, std::mt19937& draw) {
  auto upto = [&](uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n)(draw); };
  const BackupLayout layout = ReadBackupBytes(backup).at;
  const std::vector<uint64_t> starts = PartStarts(layout.header_size);
  const uint64_t begin = starts[part], end = starts[part + 1];
  const uint64_t at = begin + upto(end - begin - 1);
  switch (kind) {
    case kBitFlip: {
      const int bit = int(upto(7));
      backup[at] ^= uint8_t(1 << bit);
      return "bit " + std::to_string(bit) + " of byte " + std::to_string(at) + " flipped";
    }
    case kZeroed: {
      const uint64_t n = 1 + upto(std::min<uint64_t>(end - at, 600) - 1);
      std::fill(backup.begin() + at, backup.begin() + at + n, 0);
      return std::to_string(n) + " bytes from " + std::to_string(at) + " zeroed";
    }
    case kCut:
      backup.resize(at);
      return "cut to " + std::to_string(at) + " bytes";
    case kLengthField: {
      const uint64_t field = part != kHead ? layout.patched_length()
                             : upto(1)      ? BackupLayout::kHeaderSize
                                            : BackupLayout::kUnpatchedLength;
      const uint32_t old_value = LoadLE32(backup.data() + field);
      const uint32_t other = LoadLE32(
          backup.data() + (field == BackupLayout::kUnpatchedLength ? layout.patched_length() : BackupLayout::kUnpatchedLength));
      const uint32_t values[] = {old_value + 1, old_value - 1, old_value + kEntryRecordSize,
                                 old_value - kEntryRecordSize, other,
                                 uint32_t(draw())};
      const uint32_t value = values[upto(5)];
      StoreLE32(backup.data() + field, value);
      return "length field at " + std::to_string(field) + " changed from " + std::to_string(old_value) + " to " +
             std::to_string(value);
    }
    default: return "";
  }
}

// One case: a game installed, one backup damaged, then status and remove.
// Returns what went wrong, empty when every promise held.
std::string RunCase(const fixture::GeneratedGame& game, const std::map<std::string, Bytes>& installed,
                    Damage& damage, std::mt19937& draw) {
  TestEnv env{game.sets};
  for (const auto& [path, bytes] : installed) env.folder.Write(path, bytes);
  const auto originals = game.Originals();
  Bytes backup = env.folder.Read(damage.path + ".jbak");
  damage.what = Spoil(backup, damage.part, damage.kind, draw);
  env.folder.Write(damage.path + ".jbak", backup);
  if (damage.original_back) env.folder.Write(damage.path, originals.at(damage.path));

  std::map<std::string, Bytes> before;
  for (const auto& [path, original] : originals) before[path] = env.folder.Read(path);
  const auto status_before = env.Snapshot();
  const std::vector<ArchiveReport> reports = GameStatus(env.platform());
  if (env.Snapshot() != status_before) return "the status changed the folder";
  const bool result = RemoveSucceeded(LockedRemove(env.platform()));
  const std::vector<std::string>& messages = env.platform().messages;

  // Our translation with no way back: the remove changes nothing at all,
  // and names the archive.
  for (const ArchiveReport& r : reports) {
    if (r.status != ArchiveStatus::TranslatedWithoutBackup) continue;
    const std::string where = r.path + ": ";
    if (result) return where + "the remove succeeded past a translation the status said stays";
    if (env.Snapshot() != status_before) return where + "the remove changed the game around a translation with no way back";
    if (messages.size() != 1 || messages[0].rfind(StillTranslatedStart(r.path.substr(2)), 0) != 0)
      return "the remove's messages do not say why";
    return "";
  }

  std::set<std::string> ours;
  for (const fixture::GeneratedArchive& a : game.archives)
    if (a.set_number) ours.insert(a.path);
  bool all_original = true;
  for (const ArchiveReport& r : reports) {
    if (!originals.count(r.path)) continue;
    const Bytes& original = originals.at(r.path);
    const Bytes after = env.folder.Read(r.path);
    const std::string where = r.path + ": ";
    if (after != original && after != before.at(r.path)) return where + "ends in a third state";
    if (after != original && after != installed.at(r.path)) return where + "is neither original nor translated";
    if (env.folder.Exists(r.path + ".jbak")) return where + "keeps a backup after the remove";
    switch (r.status) {
      case ArchiveStatus::Original:
        if (before.at(r.path) != original) return where + "the status calls a changed archive original";
        break;
      case ArchiveStatus::Translated:
      case ArchiveStatus::Interrupted:
        if (after != original) return where + "the status promised a way back the remove did not take";
        break;
      // A backup that leads nowhere beside an archive without our
      // translation costs nothing; one the install never patches cannot
      // hold it, whatever another program left there, and stays as it is.
      case ArchiveStatus::BadBackup:
        if (after != before.at(r.path)) return where + "the status said the backup leads nowhere, yet it was used";
        if (!ours.count(r.path)) continue;
        break;
      default: return where + "an unexpected status " + std::to_string(int(r.status));
    }
    all_original = all_original && after == original;
  }
  if (!result) return "the remove failed, though the status said every archive of ours had a way back";
  if (!all_original) return "the remove said success";
  if (!messages.empty() && !SaysMismatch(messages))
    return "the remove's messages do not say why";
  return "";
}

// Installs into generated games, damages one backup in every part and every
// way, sometimes puts the original archive back, then runs status and
// remove. Every archive must end as its original, or untouched with the
// message that says why, and the status must foretell what the remove does.
// VLM_DAMAGE_CASES and VLM_DAMAGE_FIRST make longer or other runs.
TEST(DamagedBackups, NeverLeadAnArchiveAstrayAndStatusForetellsTheRemove) {
  const int cases = FromEnvironment("VLM_DAMAGE_CASES", 480);
  const int first = FromEnvironment("VLM_DAMAGE_FIRST", 1);
  // Every part takes every kind of damage but the changed length field,
  // which only the head and the new length hold.
  std::vector<std::pair<Part, Kind>> ways;
  for (int p = 0; p < kParts; ++p)
    for (Kind k : {kBitFlip, kZeroed, kCut}) ways.push_back({Part(p), k});
  ways.push_back({kHead, kLengthField});
  ways.push_back({kNewLength, kLengthField});
  std::map<std::pair<Part, Kind>, int> met;
  std::mt19937 draw(uint32_t(first) * 7919u);
  std::vector<fixture::GeneratedGame> games;
  std::vector<std::map<std::string, Bytes>> installed;
  for (uint32_t seed = uint32_t(first); games.size() < 8; ++seed) {
    fixture::GeneratedGame game = fixture::GenerateGame(seed, true);
    TestEnv env{game.sets};
    game.WriteTo(env.folder);
    ASSERT_EQ(LockedInstall(env.platform()), InstallResult::Installed) << "game " << seed;
    for (const fixture::GeneratedArchive& a : game.archives)
      if (!a.set_number) ASSERT_TRUE(PatchOne(env.platform(), a.path, a.set));
    installed.push_back({});
    for (const auto& [path, bytes] : env.Snapshot()) {
      std::string name = ".\\" + path;
      std::replace(name.begin(), name.end(), '/', '\\');
      installed.back()[name] = bytes;
    }
    games.push_back(std::move(game));
  }

  for (int i = 0; i < cases; ++i) {
    const size_t g = size_t(i) % games.size();
    const fixture::GeneratedGame& game = games[g];
    const auto [part, kind] = ways[size_t(i) % ways.size()];
    Damage damage{game.archives[draw() % game.archives.size()].path, part, kind, draw() % 2 == 0, ""};
    const std::string broken = RunCase(game, installed[g], damage, draw);
    ASSERT_EQ(broken, "") << "case " << i << ", game " << game.seed << ", " << damage.path << ": "
                          << kPartNames[damage.part] << ", " << kKindNames[damage.kind] << ", " << damage.what
                          << (damage.original_back ? ", the original put back" : "")
                          << "; to repeat: VLM_DAMAGE_FIRST=" << first << " VLM_DAMAGE_CASES=" << i + 1;
    ++met[{part, kind}];
  }
  for (const auto& way : ways)
    EXPECT_GT(met[way], 0) << kPartNames[way.first] << ", " << kKindNames[way.second];
  std::printf("%d damaged backups\n", cases);
  RecordProperty("faults_injected", cases);
}

}  // namespace
