/*
 * Holds the Russian messages as compile-time constants, written as UTF-8 literals and wrapped in
 * cp1251::Text. A message that names a file, folder or program is split around that name: the
 * pieces carry the spaces and punctuation of the joined sentence, so they have to be edited
 * together. Several suffixes have no prefix of their own and continue another message's. Many
 * texts also state what has happened to the game, so each fits only the state it describes. The
 * nested terminal namespace repeats some names with other wording, and the code that shows a
 * message has to choose between the two.
 */
#pragma once

#include "cp1251.h"

// Every text the installer shows, as Windows-1251 bytes.
namespace texts {

inline constexpr cp1251::Text kAlreadyRunning{u8"Уже запущено!"};
inline constexpr cp1251::Text kWrongPath{u8"Неверный путь!"};
// Below it, the folder given and the game executable's name between them.
inline constexpr cp1251::Text kWrongPathFolderPrefix{u8"\r\nВ папке "};
inline constexpr cp1251::Text kWrongPathFolderMiddle{u8" нет файла "};
// For the folder D:\Game and the file a.exe the joined text says that D:\Game has no file a.exe,
// or that the path to it is longer than 259 characters. That limit is the Windows MAX_PATH of 260
// less the terminating NUL. Adjacent literals are joined with nothing between them, so each piece
// that continues a line needs its own trailing space.
inline constexpr cp1251::Text kWrongPathFolderSuffix{
    u8", или путь к нему длиннее 259 знаков.\r\n"
    u8"Укажите папку, в которой лежит этот файл; если путь слишком длинный, перенесите игру "
    u8"в папку с более коротким путём и повторите."};
inline constexpr cp1251::Text kLockRefusedPrefix{u8"Не удалось заблокировать файл "};
// Blames the file system of the game folder, hence the advice to move to a local disk. It does not
// fit a lock that another running copy holds; that is what kAlreadyRunning says.
inline constexpr cp1251::Text kLockRefusedSuffix{
    u8" от других копий русификатора: файловая система папки игры отказала. Ничего не изменено.\r\n"
    u8"Перенесите игру на локальный диск и повторите."};
inline constexpr cp1251::Text kCannotEnterFolderPrefix{u8"Не удалось открыть папку "};
// One text for two causes, no access and too long a path, so it gives a remedy for each.
inline constexpr cp1251::Text kCannotEnterFolderSuffix{
    u8": к ней нет доступа или путь к ней слишком длинный.\r\n"
    u8"Проверьте права доступа к папке или перенесите игру в папку с более коротким путём "
    u8"и повторите."};

// The file's name goes straight after the final space. kArchiveMissingPrefix opens with a line
// break, so the explanation that the archive is absent can stand below this line.
inline constexpr cp1251::Text kCannotOpenFile{u8"Не удалось открыть файл "};
inline constexpr cp1251::Text kArchiveMissingPrefix{u8"\r\nФайла "};
inline constexpr cp1251::Text kArchiveMissingSuffix{
    u8" нет в папке игры.\r\n"
    u8"Проверьте целостность файлов игры в её лаунчере (это вернёт недостающий файл) "
    u8"и установите русификатор снова."};
// A bare condition rather than a sentence: a record's number differs from its position in the
// table.
inline constexpr cp1251::Text kBadRecordNumber{u8"it->num != i"};
inline constexpr cp1251::Text kNotAnArchivePrefix{u8"Файл "};
inline constexpr cp1251::Text kNotAnArchiveSuffix{u8" повреждён: его заголовок не помещается в файл."};
// 4 GB is 2^32 bytes, the first size that a 32-bit number cannot hold. This suffix and
// kHugeTableSuffix have no prefix of their own; their grammar needs a masculine noun before the
// name, as in kNotAnArchivePrefix.
inline constexpr cp1251::Text kHugeArchiveSuffix{
    u8" занимает 4 ГБ или больше, а архивы игры меньше: он повреждён. "
    u8"Проверьте целостность файлов игры."};
// Here the entry count is implausible, while kNotAnArchiveSuffix is for a header that does not fit
// in the file.
inline constexpr cp1251::Text kHugeTableSuffix{
    u8" повреждён: в его заголовке больше записей, чем бывает в архивах игры."};
inline constexpr cp1251::Text kSetMissingPrefix{u8"В русификаторе нет перевода для архива "};
// Both this and kSetDamagedSuffix blame the installer's own file, so they advise downloading it
// again and not checking the game. Both also say that nothing was changed, which holds only before
// the first write to an archive.
inline constexpr cp1251::Text kSetMissingSuffix{
    u8": файл русификатора повреждён. Ничего не изменено.\r\n"
    u8"Скачайте русификатор заново и повторите."};
inline constexpr cp1251::Text kSetDamagedPrefix{u8"Перевод для архива "};
inline constexpr cp1251::Text kSetDamagedSuffix{
    u8" в русификаторе повреждён. Ничего не изменено.\r\n"
    u8"Скачайте русификатор заново и повторите."};
inline constexpr cp1251::Text kTooLargePrefix{u8"Архив "};
// Concerns the size after installation: an archive of 3.9 GB that would grow by 0.2 GB belongs
// here, while one that already takes 4 GB belongs to kHugeArchiveSuffix.
inline constexpr cp1251::Text kTooLargeSuffix{
    u8" слишком велик: после установки он превысил бы 4 ГБ. Русификатор не установлен."};

// The suffixes from here to kReadOnlyMediumSuffix all continue this prefix and the file's name,
// one for each cause, because each cause needs a different remedy.
inline constexpr cp1251::Text kCannotOpenForWritingPrefix{u8"Не удалось открыть для записи файл "};
inline constexpr cp1251::Text kCannotOpenForWritingSuffix{
    u8".\r\nЗакройте игру и её лаунчер и попробуйте ещё раз."};
inline constexpr cp1251::Text kNoWriteAccessSuffix{
    u8": нет прав на запись (папка игры защищена от записи, или файл только для чтения).\r\n"
    u8"Запустите русификатор от имени администратора (в Linux — от имени владельца папки игры)."};
inline constexpr cp1251::Text kNotAFileSuffix{
    u8": на его месте не обычный файл (папка, ссылка или устройство).\r\n"
    u8"Уберите его оттуда и попробуйте ещё раз."};
// Clearing the file's mark helps only when the mark is the obstacle; a disk that is itself
// read-only needs kReadOnlyMediumSuffix.
inline constexpr cp1251::Text kReadOnlySuffix{
    u8": он помечен «только для чтения».\r\n"
    u8"Снимите эту отметку в свойствах файла и попробуйте ещё раз."};
inline constexpr cp1251::Text kReadOnlyMediumSuffix{
    u8": диск, на котором он лежит, доступен только для чтения.\r\n"
    u8"Скопируйте игру на диск, на который можно писать, или подключите этот диск для записи "
    u8"и попробуйте ещё раз."};
inline constexpr cp1251::Text kGameFileMissingPrefix{u8"Нет файла игры "};
// The message is needed even though a backup exists, because the backup alone does not bring the
// archive back.
inline constexpr cp1251::Text kGameFileMissingSuffix{
    u8", а его бэкап есть: вернуть этот архив нечем."};
inline constexpr cp1251::Text kTranslatedWithoutBackupPrefix{u8"Архив "};
// A backup taken at this point would record the translated archive and not the original, so
// installing again would leave no way back.
inline constexpr cp1251::Text kTranslatedWithoutBackupSuffix{
    u8" уже русифицирован, а бэкапа, который вернул бы его оригинал, нет: "
    u8"второй перевод поверх первого ставить нельзя.\r\n"
    u8"Проверьте целостность файлов игры в её лаунчере (это вернёт оригинал) "
    u8"и установите русификатор снова."};
// Removal is all or nothing here: one archive without a backup means that none is returned, since
// a mix of translated and original archives would be left otherwise. It names the remove button,
// so a terminal needs its own version.
inline constexpr cp1251::Text kStillTranslatedSuffix{
    u8" русифицирован, а бэкапа, который вернул бы его оригинал, нет, поэтому русификатор "
    u8"не вернул ни одного архива: иначе игра осталась бы русифицированной наполовину.\r\n"
    u8"Проверьте целостность файлов игры в её лаунчере: это вернёт оригиналы всех архивов. "
    u8"Оставшиеся бэкапы затем уберёт кнопка «Удалить»."};
inline constexpr cp1251::Text kNotPutBackPrefix{u8"Архив "};
// Unlike kStillTranslatedSuffix, this one lets the removal go on with the other archives. Its
// promise depends on the failed archive's backup staying in place.
inline constexpr cp1251::Text kNotPutBackSuffix{
    u8" не возвращён из-за этой ошибки; его бэкап сохранён, а остальные архивы русификатор возвращает дальше."};
// For an installation that failed and whose immediate rollback failed too. It is true only while
// the backups of the changed archives still exist.
inline constexpr cp1251::Text kInstallLeftForRemove{
    u8"Установка прервана, и вернуть игру в исходный вид сразу не удалось.\r\n"
    u8"Ничего не потеряно: нажмите «Удалить» — бэкапы вернут все архивы."};

inline constexpr cp1251::Text kAlreadyInstalled{
    u8"Похоже, что русификатор уже установлен.\r\n"
    u8"Воспользуйтесь кнопкой 'удалить', чтобы удалить его."};
// Reports the finding without a cause or a next step; kAnotherModification supplies both.
inline constexpr cp1251::Text kUncompressedData{u8"Несжатые данные в архивах игры!"};
// After the marker lines, where no archive holds our translation.
inline constexpr cp1251::Text kAnotherModification{
    u8"В архивах игры стоит другая модификация, а русификатор ставится только на оригинальные архивы.\r\n"
    u8"Удалите эту модификацию или проверьте целостность файлов игры в её лаунчере (это вернёт "
    u8"оригиналы) и установите русификатор снова."};

inline constexpr cp1251::Text kBackupNotFoundPrefix{u8"Не удаётся найти только что созданный файл бэкапа "};
// A folder may allow creating files and yet not listing them, so a backup can exist and still not
// be found. The text says that the game is unchanged, so the check has to come before the first
// change to the archive.
inline constexpr cp1251::Text kBackupNotFoundSuffix{
    u8": похоже, нет права на просмотр содержимого его папки, а без бэкапа архив не вернуть. "
    u8"Игра не изменена.\r\n"
    u8"Разрешите чтение этой папки и попробуйте ещё раз."};
inline constexpr cp1251::Text kCannotOpenBackupPrefix{u8"Не удалось открыть для чтения файл бэкапа "};
// The advice splits in two because a real backup file must be kept, as the archive is restored
// from it, while a folder or a pipe under that name only stands in the way.
inline constexpr cp1251::Text kCannotOpenBackupSuffix{
    u8".\r\nЕсли это файл, разрешите его чтение и не удаляйте: по нему русификатор возвращает "
    u8"архив игры. Если это не файл (папка, канал), уберите его. Затем попробуйте ещё раз."};
// A headline that can stand alone. The three pieces below add a line to it, with the archive's
// name after the first piece and its backup's name after the second.
inline constexpr cp1251::Text kBackupMismatch{u8"Файл бэкапа не соответствует файлу игры!"};
inline constexpr cp1251::Text kBackupMismatchArchivePrefix{u8"\r\nАрхив "};
inline constexpr cp1251::Text kBackupMismatchArchiveMiddle{u8": его бэкап "};
inline constexpr cp1251::Text kBackupMismatchArchiveSuffix{u8" не возвращает оригинал этого архива."};

inline constexpr cp1251::Text kInstallDone{u8"Установка успешно завершена!"};
inline constexpr cp1251::Text kInstallFailed{u8"Русификатор не установлен!"};
inline constexpr cp1251::Text kRemoveDone{u8"Удаление успешно произведено!"};
// The last resort: it promises no backup and sends the user to a check of the game's files, so it
// does not fit where kRemoveNothingChanged or kRemoveUnfinished is still true.
inline constexpr cp1251::Text kRemoveFailed{u8"Вас спасет только проверка кэша!"};
inline constexpr cp1251::Text kNothingToRemove{
    u8"Русификатор не установлен: удалять нечего."};
// Refers to what is said above, so it makes sense only after a message that names the cause and
// its remedy. The same goes for kRemoveUnfinished, which points to an archive named above.
inline constexpr cp1251::Text kRemoveNothingChanged{
    u8"Русификатор не удалён, но ничего не потеряно: игра осталась как была.\r\n"
    u8"Сделайте то, что сказано выше, и нажмите «Удалить» ещё раз."};
inline constexpr cp1251::Text kRemoveUnfinished{
    u8"Русификатор удалён не до конца: архив, названный выше, ещё не возвращён.\r\n"
    u8"Устраните причину ошибки и нажмите «Удалить» ещё раз: бэкап вернёт и его."};
// The game running, or a file in use: nothing was changed, and the window
// offers to try again at once.
inline constexpr cp1251::Text kGameInUsePrefix{u8"Закройте игру: сейчас работает "};
// Begins with a full stop because the name of the running program ends the prefix's sentence.
inline constexpr cp1251::Text kGameInUseSuffix{
    u8". Пока игра или другая программа держит её архивы, русификатор их не меняет; "
    u8"ничего не изменено.\r\n"
    u8"Закройте эти программы (игру и её лаунчер) и попробуйте ещё раз."};
inline constexpr cp1251::Text kInstallInUse{
    u8"Русификатор не установлен: игра осталась как была.\r\n"
    u8"Закройте игру и попробуйте ещё раз."};
inline constexpr cp1251::Text kRemoveInUse{
    u8"Русификатор не удалён, но ничего не потеряно: игра осталась как была.\r\n"
    u8"Закройте игру и попробуйте ещё раз."};
// Differs from kRemoveUnfinished in that every archive already reads as the original; what is left
// is finishing work, for which the backups are kept.
inline constexpr cp1251::Text kRemoveLeftInUse{
    u8"Русификатор удалён не до конца, но ничего не потеряно: все архивы игры уже читаются "
    u8"как оригиналы, а их бэкапы сохранены.\r\n"
    u8"Закройте игру и нажмите «Удалить» ещё раз: русификатор закончит удаление."};
inline constexpr cp1251::Text kRemoveNotPermitted{
    u8"Русификатор не удалён, но ничего не потеряно: игра осталась как была.\r\n"
    u8"Запустите русификатор от имени администратора и нажмите «Удалить» ещё раз."};

// The window, where the game folder may not be written.
inline constexpr cp1251::Text kOfferAdministrator{
    u8"У русификатора нет прав на запись в файлы игры в этой папке (так бывает, когда игра "
    u8"установлена в Program Files).\r\n"
    u8"Запустить русификатор снова от имени администратора? Windows попросит подтверждения."};
// Under Wine, where Linux decides what may be written and a run as
// administrator gets no further.
inline constexpr cp1251::Text kNotPermittedUnderWine{
    u8"Русификатор ничего не изменил: игра осталась как была.\r\n"
    u8"Запуск от имени администратора здесь не поможет: писать в папку игры не даёт Linux. "
    u8"Сделайте своего пользователя владельцем папки игры и её файлов (или дайте ему право записи "
    u8"в них) и проверьте, что диск с игрой подключён для записи. Затем повторите."};
inline constexpr cp1251::Text kInstallNotPermitted{
    u8"Русификатор не установлен: игра осталась как была.\r\n"
    u8"Запустите русификатор от имени администратора и нажмите «Установить» ещё раз."};

// Says only that the work was broken off, not what state the game is in, so it claims nothing that
// an interruption at an unknown point could make false.
inline constexpr cp1251::Text kOutOfMemory{
    u8"Не хватает памяти, и русификатор прервал работу. Закройте другие программы и повторите."};
inline constexpr cp1251::Text kUnexpectedFailure{
    u8"Непредвиденная ошибка, и русификатор прервал работу. Повторите; если не поможет, "
    u8"проверьте целостность файлов игры."};

inline constexpr cp1251::Text kPathBoxCaption{u8"Папка с игрой:"};

// A folder that hides its files, in both phrasings.
inline constexpr cp1251::Text kFolderUnlistedPrefix{u8"Не удаётся просмотреть папку, в которой лежит "};
// A folder that cannot be listed must not pass for one without the archive or its backup, so the
// text says that their presence is unknown.
inline constexpr cp1251::Text kFolderUnlistedSuffix{
    u8": нет права на чтение её содержимого, поэтому не понять, есть ли там архив и его бэкап.\r\n"
    u8"Разрешите чтение этой папки и попробуйте ещё раз."};

// The next step in a terminal's words, for vlmskf-rus: its commands, chmod
// and the folder's owner where the window names its buttons, the file's
// properties and a run as administrator.
namespace terminal {
// Inside this namespace the name hides texts::kAlreadyInstalled. The qualified form
// texts::terminal:: finds only what is declared here and does not fall back to the outer texts.
// Lines here break with \n alone, where the outer ones use \r\n.
inline constexpr cp1251::Text kAlreadyInstalled{
    u8"Похоже, что русификатор уже установлен.\n"
    u8"Чтобы удалить его, выполните vlmskf-rus remove ПАПКА."};
// The word ПАПКА, meaning folder, is part of the literal and stands for the command's argument; it
// is not a place where the text is split for a name.
inline constexpr cp1251::Text kInstallLeftForRemove{
    u8"Установка прервана, и вернуть игру в исходный вид сразу не удалось.\n"
    u8"Ничего не потеряно: выполните vlmskf-rus remove ПАПКА — бэкапы вернут все архивы."};
// Only the last sentence differs from the outer version, so a change to the rule it explains has
// to be made in both.
inline constexpr cp1251::Text kStillTranslatedSuffix{
    u8" русифицирован, а бэкапа, который вернул бы его оригинал, нет, поэтому русификатор "
    u8"не вернул ни одного архива: иначе игра осталась бы русифицированной наполовину.\n"
    u8"Проверьте целостность файлов игры в её лаунчере: это вернёт оригиналы всех архивов. "
    u8"Оставшиеся бэкапы затем уберёт vlmskf-rus remove ПАПКА."};
inline constexpr cp1251::Text kNoWriteAccessSuffix{
    u8": нет прав на запись (папка игры защищена от записи, или файл только для чтения).\n"
    u8"Выполните команду от имени владельца папки игры."};
// The file's own name stands between the two.
inline constexpr cp1251::Text kReadOnlySuffix{u8": он помечен «только для чтения».\nСнимите отметку: chmod u+w "};
// Completes the chmod command. For a file a.pac the name appears twice: after the prefix, and
// again after "chmod u+w ", before this ending.
inline constexpr cp1251::Text kReadOnlyEnd{u8" — и повторите."};
// Read permission on a folder is what allows listing it, hence u+r here and u+w for a read-only
// file. The bracket opened here is closed by kFolderUnlistedEnd, with the folder's name between
// them.
inline constexpr cp1251::Text kFolderUnlistedSuffix{
    u8": нет права на чтение её содержимого, поэтому не понять, есть ли там архив и его бэкап.\n"
    u8"Разрешите чтение этой папки (chmod u+r "};
inline constexpr cp1251::Text kFolderUnlistedEnd{u8") и повторите."};
inline constexpr cp1251::Text kRemoveNothingChanged{
    u8"Русификатор не удалён, но ничего не потеряно: игра осталась как была.\n"
    u8"Сделайте то, что сказано выше, и выполните vlmskf-rus remove ПАПКА ещё раз."};
inline constexpr cp1251::Text kRemoveUnfinished{
    u8"Русификатор удалён не до конца: архив, названный выше, ещё не возвращён.\n"
    u8"Устраните причину ошибки и выполните vlmskf-rus remove ПАПКА ещё раз: бэкап вернёт и его."};
inline constexpr cp1251::Text kRemoveNotPermitted{
    u8"Русификатор не удалён, но ничего не потеряно: игра осталась как была.\n"
    u8"Выполните vlmskf-rus remove ПАПКА ещё раз от имени владельца папки игры."};
inline constexpr cp1251::Text kRemoveLeftInUse{
    u8"Русификатор удалён не до конца, но ничего не потеряно: все архивы игры уже читаются "
    u8"как оригиналы, а их бэкапы сохранены.\n"
    u8"Закройте игру и выполните vlmskf-rus remove ПАПКА ещё раз: русификатор закончит удаление."};
}  // namespace terminal

}  // namespace texts
