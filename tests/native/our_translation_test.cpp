#include <gtest/gtest.h>

#include "cp1251.h"
#include "game_status.h"
#include "install.h"
#include "locked_run.h"
#include "restore.h"
#include "test_env.h"

// An archive that holds our translation without a backup that leads it
// back (here the DLC archive, whose backup was damaged) is never translated
// a second time, never called original, and no remove changes the game
// around it; the game's file check brings the originals back, and from
// there install and remove work as ever.
namespace {

constexpr char kDlc6Backup[] = ".\\DLC\\VSKFDLC000000006\\VSKFDLC00000000600000.pac.jbak";

TEST(OurTranslation, ADlcArchiveTranslatedWithoutItsBackupIsNeverTranslatedTwiceNorCalledOriginal) {
  TestEnv env{ShippedSets(SETS_DIR)};
  env.folder.AddGame(true);
  const auto original = env.Snapshot();
  std::map<std::string, fixture::Bytes> originals;
  for (const char* path : {fixture::kGameData, fixture::kSystemData, fixture::kDlc6})
    originals[path] = env.folder.Read(path);
  ASSERT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
  fixture::Bytes damaged = env.folder.Read(kDlc6Backup);
  damaged.resize(12);
  env.folder.Write(kDlc6Backup, damaged);

  const std::string still_translated = cp1251::FromUtf16(
      u"Архив DLC\\VSKFDLC000000006\\VSKFDLC00000000600000.pac русифицирован, а бэкапа, который вернул бы "
      u"его оригинал, нет, поэтому русификатор не вернул ни одного архива: иначе игра осталась бы "
      u"русифицированной наполовину.\r\nПроверьте целостность файлов игры в её лаунчере: это вернёт "
      u"оригиналы всех архивов. Оставшиеся бэкапы затем уберёт кнопка «Удалить».");
  const std::string mismatch = MismatchMessage("DLC\\VSKFDLC000000006\\VSKFDLC00000000600000.pac");
  // The others are not put back either: the game half translated is broken.
  const auto translated = env.Snapshot();
  env.platform().messages.clear();
  EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::NoWayBack);
  EXPECT_EQ(env.platform().messages, std::vector<std::string>{still_translated});
  EXPECT_EQ(env.Snapshot(), translated);

  EXPECT_EQ(StatusOf(env.platform(), fixture::kDlc6), ArchiveStatus::TranslatedWithoutBackup);
  env.platform().messages.clear();
  EXPECT_EQ(LockedInstall(env.platform()), InstallResult::Failed);
  EXPECT_EQ(env.platform().messages,
            std::vector<std::string>{cp1251::FromUtf16(
                u"Архив VSKFDLC00000000600000 уже русифицирован, а бэкапа, который вернул бы его оригинал, "
                u"нет: второй перевод поверх первого ставить нельзя.\r\nПроверьте целостность файлов игры в "
                u"её лаунчере (это вернёт оригинал) и установите русификатор снова.")});
  // Nor does the install put the others back before it stops.
  EXPECT_EQ(env.Snapshot(), translated);

  // The launcher's file check puts every original back; the remove then
  // clears the backups, discarding the one that leads nowhere.
  for (const auto& [path, bytes] : originals) env.folder.Write(path, bytes);
  EXPECT_EQ(StatusOf(env.platform(), fixture::kDlc6), ArchiveStatus::BadBackup);
  env.platform().messages.clear();
  EXPECT_TRUE(RemoveSucceeded(LockedRemove(env.platform())));
  EXPECT_EQ(env.platform().messages, std::vector<std::string>{mismatch});
  EXPECT_EQ(env.Snapshot(), original);
  env.platform().messages.clear();
  EXPECT_EQ(LockedInstall(env.platform()), InstallResult::Installed);
  EXPECT_EQ(LockedRemove(env.platform()), RemoveResult::Removed);
  EXPECT_TRUE(env.platform().messages.empty());
  EXPECT_EQ(env.Snapshot(), original);
}

}  // namespace
