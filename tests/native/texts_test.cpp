/*
 * Holds the program's texts, character conversions, exit statuses and lists of game files to
 * copies written out below. The message tests turn stored code page 1251 bytes into UTF-16 and
 * compare them with Unicode literals, while the conversion tests feed in damaged UTF-8 and
 * characters the code page lacks. The exit code tests check the numbers first, then which number
 * each install or remove result maps to. The tests share no state and need no order, but a
 * deliberate change to a constant needs the same change in its row.
 */
#include <gtest/gtest.h>

#include <string>

#include "catalogue.h"
#include "cp1251.h"
#include "file_error.h"
#include "startup.h"
#include "texts.h"

// What the player reads and where the program looks are its interface:
// each is written out here once more, letter for letter.
namespace {

TEST(Texts, EveryMessageReadsAsItMust) {
  struct Row {
    std::string_view text_1251;
    std::u16string expected;
  };
  // Messages built round a name are stored in pieces that carry their own spaces and line breaks,
  // so a space lost at the end of a prefix fails here. Literals side by side are joined by the
  // compiler; only \r\n breaks a line in the text.
  const Row rows[] = {
      {texts::kAlreadyRunning, u"Уже запущено!"},
      {texts::kWrongPath, u"Неверный путь!"},
      {texts::kWrongPathFolderPrefix, u"\r\nВ папке "},
      {texts::kWrongPathFolderMiddle, u" нет файла "},
      {texts::kWrongPathFolderSuffix,
       u", или путь к нему длиннее 259 знаков.\r\n"
       u"Укажите папку, в которой лежит этот файл; если путь слишком длинный, перенесите игру "
       u"в папку с более коротким путём и повторите."},
      {texts::kCannotEnterFolderPrefix, u"Не удалось открыть папку "},
      {texts::kCannotEnterFolderSuffix,
       u": к ней нет доступа или путь к ней слишком длинный.\r\n"
       u"Проверьте права доступа к папке или перенесите игру в папку с более коротким путём и повторите."},
      {texts::kCannotOpenFile, u"Не удалось открыть файл "},
      {texts::kArchiveMissingPrefix, u"\r\nФайла "},
      {texts::kArchiveMissingSuffix,
       u" нет в папке игры.\r\nПроверьте целостность файлов игры в её лаунчере (это вернёт недостающий "
       u"файл) и установите русификатор снова."},
      {texts::kBadRecordNumber, u"it->num != i"},
      {texts::kNotAnArchivePrefix, u"Файл "},
      {texts::kNotAnArchiveSuffix, u" повреждён: его заголовок не помещается в файл."},
      {texts::kHugeArchiveSuffix,
       u" занимает 4 ГБ или больше, а архивы игры меньше: он повреждён. Проверьте целостность файлов игры."},
      {texts::kHugeTableSuffix, u" повреждён: в его заголовке больше записей, чем бывает в архивах игры."},
      {texts::kLockRefusedPrefix, u"Не удалось заблокировать файл "},
      {texts::kLockRefusedSuffix,
       u" от других копий русификатора: файловая система папки игры отказала. Ничего не изменено.\r\n"
       u"Перенесите игру на локальный диск и повторите."},
      {texts::kSetMissingPrefix, u"В русификаторе нет перевода для архива "},
      {texts::kSetMissingSuffix,
       u": файл русификатора повреждён. Ничего не изменено.\r\nСкачайте русификатор заново и повторите."},
      {texts::kSetDamagedPrefix, u"Перевод для архива "},
      {texts::kSetDamagedSuffix,
       u" в русификаторе повреждён. Ничего не изменено.\r\nСкачайте русификатор заново и повторите."},
      {texts::kTooLargePrefix, u"Архив "},
      {texts::kTooLargeSuffix, u" слишком велик: после установки он превысил бы 4 ГБ. Русификатор не установлен."},
      {texts::kCannotOpenForWritingPrefix, u"Не удалось открыть для записи файл "},
      {texts::kCannotOpenForWritingSuffix, u".\r\nЗакройте игру и её лаунчер и попробуйте ещё раз."},
      {texts::kAlreadyInstalled,
       u"Похоже, что русификатор уже установлен.\r\nВоспользуйтесь кнопкой 'удалить', чтобы удалить его."},
      {texts::kUncompressedData, u"Несжатые данные в архивах игры!"},
      {texts::kAnotherModification,
       u"В архивах игры стоит другая модификация, а русификатор ставится только на оригинальные архивы.\r\n"
       u"Удалите эту модификацию или проверьте целостность файлов игры в её лаунчере (это вернёт "
       u"оригиналы) и установите русификатор снова."},
      {texts::kCannotOpenBackupPrefix, u"Не удалось открыть для чтения файл бэкапа "},
      {texts::kCannotOpenBackupSuffix,
       u".\r\nЕсли это файл, разрешите его чтение и не удаляйте: по нему русификатор возвращает "
       u"архив игры. Если это не файл (папка, канал), уберите его. Затем попробуйте ещё раз."},
      {texts::kBackupMismatch, u"Файл бэкапа не соответствует файлу игры!"},
      {texts::kBackupMismatchArchivePrefix, u"\r\nАрхив "},
      {texts::kBackupMismatchArchiveMiddle, u": его бэкап "},
      {texts::kBackupMismatchArchiveSuffix, u" не возвращает оригинал этого архива."},
      {texts::kInstallDone, u"Установка успешно завершена!"},
      {texts::kInstallFailed, u"Русификатор не установлен!"},
      {texts::kRemoveDone, u"Удаление успешно произведено!"},
      {texts::kRemoveFailed, u"Вас спасет только проверка кэша!"},
      {texts::kOfferAdministrator,
       u"У русификатора нет прав на запись в файлы игры в этой папке (так бывает, когда игра "
       u"установлена в Program Files).\r\n"
       u"Запустить русификатор снова от имени администратора? Windows попросит подтверждения."},
      {texts::kNotPermittedUnderWine,
       u"Русификатор ничего не изменил: игра осталась как была.\r\n"
       u"Запуск от имени администратора здесь не поможет: писать в папку игры не даёт Linux. "
       u"Сделайте своего пользователя владельцем папки игры и её файлов (или дайте ему право записи "
       u"в них) и проверьте, что диск с игрой подключён для записи. Затем повторите."},
      {texts::kInstallNotPermitted,
       u"Русификатор не установлен: игра осталась как была.\r\n"
       u"Запустите русификатор от имени администратора и нажмите «Установить» ещё раз."},
      {texts::kOutOfMemory,
       u"Не хватает памяти, и русификатор прервал работу. Закройте другие программы и повторите."},
      {texts::kUnexpectedFailure,
       u"Непредвиденная ошибка, и русификатор прервал работу. Повторите; если не поможет, "
       u"проверьте целостность файлов игры."},
      {texts::kPathBoxCaption, u"Папка с игрой:"},
      {texts::kNoWriteAccessSuffix,
       u": нет прав на запись (папка игры защищена от записи, или файл только для чтения).\r\n"
       u"Запустите русификатор от имени администратора (в Linux — от имени владельца папки игры)."},
      {texts::kNotAFileSuffix,
       u": на его месте не обычный файл (папка, ссылка или устройство).\r\n"
       u"Уберите его оттуда и попробуйте ещё раз."},
      {texts::kReadOnlySuffix,
       u": он помечен «только для чтения».\r\nСнимите эту отметку в свойствах файла и попробуйте ещё раз."},
      {texts::kBackupNotFoundPrefix, u"Не удаётся найти только что созданный файл бэкапа "},
      {texts::kBackupNotFoundSuffix,
       u": похоже, нет права на просмотр содержимого его папки, а без бэкапа архив не вернуть. "
       u"Игра не изменена.\r\nРазрешите чтение этой папки и попробуйте ещё раз."},
      {texts::kGameFileMissingPrefix, u"Нет файла игры "},
      {texts::kGameFileMissingSuffix, u", а его бэкап есть: вернуть этот архив нечем."},
      {texts::kInstallLeftForRemove,
       u"Установка прервана, и вернуть игру в исходный вид сразу не удалось.\r\n"
       u"Ничего не потеряно: нажмите «Удалить» — бэкапы вернут все архивы."},
      {texts::kNothingToRemove, u"Русификатор не установлен: удалять нечего."},
      {texts::kRemoveNothingChanged,
       u"Русификатор не удалён, но ничего не потеряно: игра осталась как была.\r\n"
       u"Сделайте то, что сказано выше, и нажмите «Удалить» ещё раз."},
      {texts::kRemoveNotPermitted,
       u"Русификатор не удалён, но ничего не потеряно: игра осталась как была.\r\n"
       u"Запустите русификатор от имени администратора и нажмите «Удалить» ещё раз."},
  };
  // The comparison is made in UTF-16 because the other direction loses information: FromUtf16
  // turns a character outside the code page into a question mark, which could then match a
  // question mark stored by mistake.
  for (const Row& row : rows) EXPECT_EQ(cp1251::ToUtf16(row.text_1251), row.expected);
}

TEST(Texts, EveryFileErrorNamesItsFile) {
  // The Cyrillic folder makes each message carry a path that is not plain ASCII.
  const std::u16string path = u"C:\\Игры\\data\\GAME00000.pac";
  struct Row {
    FileErrorKind kind;
    std::u16string expected;
  };
  // Nothing walks the enum, so a new kind needs its own row. Where a text is split round path,
  // neighbouring literals are joined before + is applied, so each + has the string path, or a
  // string made from it, on its left or right.
  const Row rows[] = {
      {FileErrorKind::Generic, u"Произошла неизвестная ошибка при обращении к файлу " + path + u"."},
      {FileErrorKind::FileNotFound, u"Файл " + path + u" не найден."},
      {FileErrorKind::BadPath, u"Путь " + path + u" недопустим."},
      {FileErrorKind::TooManyOpenFiles, u"Открыто слишком много файлов: " + path + u" не открыт."},
      {FileErrorKind::AccessDenied,
       u"Доступ к " + path + u" запрещён. Запустите русификатор от имени администратора "
       u"(в Linux — от имени владельца папки игры)."},
      {FileErrorKind::BadSeek, u"Ошибка позиционирования в файле " + path + u"."},
      {FileErrorKind::HardIO, u"Ошибка ввода-вывода при обращении к файлу " + path + u"."},
      {FileErrorKind::SharingViolation,
       u"Файл " + path + u" занят другой программой. Закройте игру и её лаунчер и повторите."},
      {FileErrorKind::LockViolation,
       u"Часть файла " + path + u" заблокирована другой программой. Закройте игру и её лаунчер и повторите."},
      {FileErrorKind::DiskFull,
       u"Недостаточно места на диске для записи в " + path + u". Освободите место и повторите."},
      {FileErrorKind::EndOfFile, u"Попытка чтения за концом файла " + path + u"."},
      {FileErrorKind::Link,
       path + u" — ссылка на другой файл, а русификатор через ссылки не пишет. Удалите ссылку и повторите."},
      {FileErrorKind::ReadOnlyFile,
       u"Файл " + path + u" помечен «только для чтения». Снимите эту отметку в свойствах файла и повторите."},
      {FileErrorKind::ReadOnlyMedium,
       u"Диск, на котором лежит " + path + u", доступен только для чтения. Скопируйте игру на диск, "
       u"на который можно писать, или подключите этот диск для записи и повторите."},
      {FileErrorKind::NotAFile,
       path + u" — не обычный файл (папка, канал, сокет или устройство). Уберите его оттуда и повторите."},
  };
  for (const Row& row : rows) EXPECT_EQ(FileError(row.kind, path).Message(), row.expected);
}

// A folder name from the command line is UTF-8 only as far as the user's
// system made it so: a byte that is not UTF-8 shows as U+FFFD by itself,
// and what stands beside it is read as ever.
TEST(Cp1251, EachByteThatIsNotUtf8ShowsAloneAndItsNeighboursStay) {
  // The rule is one U+FFFD for each bad byte, not for each broken sequence: ED A0 80 encodes the
  // surrogate D800 and gives three. The valid F0 9F 98 80 after FF still gives U+1F600. A hex
  // escape swallows every hex digit that follows it, so the character after one must not be 0-9 or
  // a-f. The narrow Cyrillic literals must be compiled as UTF-8.
  const std::pair<std::string, std::u16string> rows[] = {
      {"игра", u"игра"},
      {"a\xC3(b", u"a\uFFFD(b"},                  // broken by the next character
      {"\xD0", u"\uFFFD"},                         // cut short at the end
      {"\xE2\x82", u"\uFFFD\uFFFD"},               // cut short, and a lone continuation byte
      {"\x80x", u"\uFFFDx"},                       // a lone continuation byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},               // "/" in an overlong form
      {"\xED\xA0\x80й", u"\uFFFD\uFFFD\uFFFDй"},   // a surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xFF\xF0\x9F\x98\x80", u"\uFFFD\U0001F600"},
  };
  for (const auto& [utf8, expected] : rows) EXPECT_EQ(cp1251::Utf8ToUtf16(utf8), expected) << utf8;
}

// A POSIX path goes through UTF-16 and back as the bytes it was; shown, each
// byte that is not UTF-8 is \xHH by itself.
TEST(Cp1251, APathKeepsItsBytesAndShowsEachStrayByteAlone) {
  // The second column is text to be read: \\xE9 there is a backslash, an x and two capital hex
  // digits, while \xF0 without the doubling is still a byte.
  const std::pair<std::string, std::string> rows[] = {
      {"игра", "игра"},
      {"x\xE9/g", "x\\xE9/g"},
      {"a\xC3(b", "a\\xC3(b"},
      {"\xE2\x82", "\\xE2\\x82"},
      {"\xED\xA0\x80й", "\\xED\\xA0\\x80й"},
      {"\xFF\xF0\x9F\x98\x80", "\\xFF\xF0\x9F\x98\x80"},
  };
  for (const auto& [bytes, shown] : rows) {
    // The way back must give the exact bytes, or the path would name another file. Replacing stray
    // bytes with U+FFFD, as Utf8ToUtf16 does, would not do here: E9 and C3 would become the same
    // character and could not be told apart again.
    EXPECT_EQ(cp1251::Utf16ToUtf8(cp1251::PathToUtf16(bytes)), bytes) << shown;
    EXPECT_EQ(cp1251::Shown(bytes), shown);
  }
}

TEST(Cp1251, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  // Ё, ж, € and № have places in the code page: A8, E6, 88 and B9. The ü has none and gives one
  // question mark; U+1F600 takes two UTF-16 units and gives two, which makes three in all.
  EXPECT_EQ(cp1251::FromUtf16(u"Ёж €№ ü\U0001F600"), "\xA8\xE6 \x88\xB9 ???");
}

// The exit statuses are an interface too: scripts, and the README, name
// them by number.
TEST(ExitCodes, EachIsTheNumberScriptsRelyOn) {
  // With the numbers spelled out, an enumerator inserted in the middle that shifts the later ones
  // fails here.
  const std::pair<ExitCode, int> rows[] = {
      {ExitCode::Done, 0},         {ExitCode::Failed, 1},       {ExitCode::AlreadyInstalled, 2},
      {ExitCode::WrongPath, 3},    {ExitCode::AlreadyRunning, 4}, {ExitCode::NoWindowing, 5},
      {ExitCode::RemoveFailed, 6}, {ExitCode::LockRefused, 7},  {ExitCode::UsageError, 64},
  };
  for (const auto& [code, number] : rows) EXPECT_EQ(static_cast<int>(code), number);
}

// An install's and a remove's outcome end the process the same way in the
// executable and in the tool.
TEST(ExitCodes, EachOutcomeEndsTheProcessWithItsStatus) {
  EXPECT_EQ(static_cast<int>(ExitCodeOf(InstallResult::Installed)), 0);
  // A second install has a status of its own, so a script can tell it from a failure, which is 1
  // whether or not permission was the cause.
  EXPECT_EQ(static_cast<int>(ExitCodeOf(InstallResult::AlreadyInstalled)), 2);
  EXPECT_EQ(static_cast<int>(ExitCodeOf(InstallResult::Failed)), 1);
  EXPECT_EQ(static_cast<int>(ExitCodeOf(InstallResult::NotPermitted)), 1);
  EXPECT_EQ(static_cast<int>(ExitCodeOf(RemoveResult::Removed)), 0);
  // Unlike a second install, a remove that finds nothing installed counts as success, so repeating
  // a remove still ends with 0.
  EXPECT_EQ(static_cast<int>(ExitCodeOf(RemoveResult::NothingInstalled)), 0);
  // The three unsuccessful remove results share 6, so the status alone does not say whether the
  // game was left untouched.
  EXPECT_EQ(static_cast<int>(ExitCodeOf(RemoveResult::NothingChanged)), 6);
  EXPECT_EQ(static_cast<int>(ExitCodeOf(RemoveResult::NotPermitted)), 6);
  EXPECT_EQ(static_cast<int>(ExitCodeOf(RemoveResult::NoWayBack)), 6);
}

TEST(Catalogue, EveryRowIsWhereTheGameKeepsIt) {
  // STREQ compares the characters; EXPECT_EQ on two char pointers would compare addresses. It does
  // not take char16_t, so the wide name below is made into a string first.
  EXPECT_STREQ(catalogue::kGameExecutable, "\\VelmoriaSkyforge.exe");
  EXPECT_EQ(std::u16string(catalogue::kGameExecutableW), u"\\VelmoriaSkyforge.exe");
  // The path starts at the current folder, as do the archive paths below, so they lead to the game
  // only while its folder is the current one.
  EXPECT_STREQ(catalogue::kAnyDataBackup, ".\\data\\*.jbak");

  struct Install {
    // A reference, so the row reads the catalogue's own object and not a copy.
    const catalogue::InstallTarget& target;
    const char* path;
    const char* short_name;
    int set_number;
  };
  // The short name is the file name without folder and extension. It is stored separately from the
  // path, so both have to be changed together.
  const Install installs[] = {
      {catalogue::kGameData, ".\\data\\GAME00000.pac", "GAME00000", 129},
      {catalogue::kSystemData, ".\\data\\SYSTEM00000.pac", "SYSTEM00000", 130},
      {catalogue::kDlc6, ".\\DLC\\VSKFDLC000000006\\VSKFDLC00000000600000.pac", "VSKFDLC00000000600000", 135},
  };
  for (const Install& row : installs) {
    EXPECT_STREQ(row.target.path, row.path);
    EXPECT_STREQ(row.target.short_name, row.short_name);
    EXPECT_EQ(row.target.set_number, row.set_number);
  }

  struct Remove {
    const char* path;
    bool only_when_present;
  };
  // Rows are matched by position, so the order counts: DLC 6 comes last, after 7, 8 and 9. The
  // flag is false for the archives in data and true for those in DLC. The list is longer than the
  // installs above; GAME00001, for one, appears only here.
  const Remove removes[] = {
      {".\\data\\GAME00000.pac", false},
      {".\\data\\GAME00001.pac", false},
      {".\\data\\SYSTEM00000.pac", false},
      {".\\DLC\\VSKFDLC000000007\\DL0100000.pac", true},
      {".\\DLC\\VSKFDLC000000008\\DL0200000.pac", true},
      {".\\DLC\\VSKFDLC000000009\\DL0300000.pac", true},
      {".\\DLC\\VSKFDLC000000006\\VSKFDLC00000000600000.pac", true},
  };
  // ASSERT ends the test on a mismatch, because the loop indexes both arrays by the length of
  // removes and would run past the end of a shorter kRemoveOrder.
  ASSERT_EQ(std::size(catalogue::kRemoveOrder), std::size(removes));
  for (size_t i = 0; i < std::size(removes); ++i) {
    // Adds the row's number, counted from 1, to a failure in this pass.
    SCOPED_TRACE(i + 1);
    EXPECT_STREQ(catalogue::kRemoveOrder[i].path, removes[i].path);
    EXPECT_EQ(catalogue::kRemoveOrder[i].only_when_present, removes[i].only_when_present);
  }

  // Windows matches named mutexes by their exact name, so two builds that differ here by one
  // letter would not notice each other and could run side by side.
  EXPECT_STREQ(kSingleInstanceMutex,
               "velmoria skyforge rus lksdjfsahnmiaueoa3980a4m 3o8vmaldkjsmcao83mcaliumc8oru98,df");
}

}  // namespace
