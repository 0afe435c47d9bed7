#pragma once

#include "cp1251.h"

// The texts of the command-line tool beside the installer's own.
namespace tool_texts {

inline constexpr cp1251::Text kHelp{
    u8"vlmskf-rus — русификатор диалогов, версия 2.2, для Linux\n"
    u8"(игра под Proton или Wine, Steam Deck).\n"
    u8"\n"
    u8"Использование:\n"
    u8"  vlmskf-rus install [ПАПКА]   установить русификатор\n"
    u8"  vlmskf-rus remove [ПАПКА]    удалить его: вернуть архивы из бэкапов (.jbak)\n"
    u8"  vlmskf-rus status [ПАПКА]    показать, в каком состоянии каждый архив и вся игра\n"
    u8"  vlmskf-rus status --json [ПАПКА]  то же в JSON, для лаунчеров и скриптов\n"
    u8"  vlmskf-rus check-sets ПАПКА  проверить встроенные наборы замен по архивам игры\n"
    u8"  vlmskf-rus entries ПАПКА [АРХИВ]\n"
    u8"                               записи архива (без АРХИВА — всех архивов игры):\n"
    u8"                               номер, имя, размер, сжата ли, строками списка замен\n"
    u8"  vlmskf-rus extract [--replace] ПАПКА АРХИВ ИМЯ ФАЙЛ\n"
    u8"                               записать в ФАЙЛ байты записи ИМЯ, как их хранит архив;\n"
    u8"                               ФАЙЛ появляется только целым, существующий заменяется\n"
    u8"                               только с --replace, а архивы и бэкапы игры, ссылки,\n"
    u8"                               папки, каналы и устройства не заменяются никогда\n"
    u8"  vlmskf-rus --help            эта справка\n"
    u8"  vlmskf-rus --version         версия\n"
    u8"\n"
    u8"ПАПКА — папка игры, в которой лежит VelmoriaSkyforge.exe; путь может быть\n"
    u8"относительным. Без ПАПКИ install, remove и status ищут игру сами: в библиотеках\n"
    u8"Steam (~/.local/share/Steam, ~/.steam/steam, Flatpak:\n"
    u8"~/.var/app/com.valvesoftware.Steam/.local/share/Steam, Snap:\n"
    u8"~/snap/steam/common/.local/share/Steam и каждая библиотека из их\n"
    u8"libraryfolders.vdf, карта памяти Steam Deck тоже) и в записях Heroic о его\n"
    u8"играх GOG и Epic (~/.config/heroic, Flatpak:\n"
    u8"~/.var/app/com.heroicgameslauncher.hgl/config/heroic). Найдя игру в одной папке,\n"
    u8"называют её первой строкой (для status --json — в стандартный поток ошибок)\n"
    u8"и работают в ней; найдя несколько копий или ни одной, перечисляют копии или\n"
    u8"места, где искали, и ничего не меняют (код 64). Об успехе install и remove говорят одной строкой в стандартный\n"
    u8"вывод, туда же идут отчёты status и check-sets; сообщения об ошибках идут\n"
    u8"в стандартный поток ошибок. Прежде чем что-то менять, install и remove ищут\n"
    u8"другую программу, у которой открыт архив игры (игру под Proton, её лаунчер),\n"
    u8"и, если находят, называют её и ничего не меняют.\n"
    u8"\n"
    u8"Код завершения:\n"
    u8"  0   готово (для remove — и когда удалять было нечего); для status — игра\n"
    u8"      в исходном виде или русифицирована целиком, и remove вернёт каждый архив;\n"
    u8"      для check-sets — все замены будут применены\n"
    u8"  1   установка не удалась; для status — игра не в одном из этих двух видов;\n"
    u8"      для check-sets — какие-то замены не будут применены\n"
    u8"  2   русификатор уже установлен\n"
    u8"  3   неверный путь: в папке нет VelmoriaSkyforge.exe, или в неё нельзя войти,\n"
    u8"      или её содержимое нельзя просмотреть\n"
    u8"  4   уже запущено: с этой же папкой игры работает другая копия русификатора\n"
    u8"      (в том числе программа под Wine); с другими папками можно работать\n"
    u8"  6   удаление не удалось\n"
    u8"  7   файловая система папки игры не дала её заблокировать (например, сетевая\n"
    u8"      папка без службы блокировок): ничего не изменено\n"
    u8"  64  неверная команда; без ПАПКИ — игра не найдена или найдена не одна\n"};

// The number also stands in the first line of kHelp, so the two have to be changed together.
inline constexpr cp1251::Text kVersion{u8"vlmskf-rus 2.2\n"};

// Carries its own line breaks, unlike the fragments below. The tests expect the error stream to
// begin with its first words when the command line is wrong.
inline constexpr cp1251::Text kUsage{
    u8"Использование: vlmskf-rus install|remove|status|check-sets ПАПКА\n"
    u8"Подробнее: vlmskf-rus --help\n"};
// What was wrong with the command line; a quoted part stands between a
// text and kQuoteEnd.
inline constexpr cp1251::Text kNoCommand{u8"не указана команда."};
inline constexpr cp1251::Text kUnknownCommand{u8"неизвестная команда «"};
inline constexpr cp1251::Text kUnknownOption{u8"неизвестный параметр «"};
inline constexpr cp1251::Text kNoFolder{u8"не указана папка игры."};
// With "extra" as the surplus argument the joined text reads: лишний аргумент «extra».
inline constexpr cp1251::Text kExtraArgument{u8"лишний аргумент «"};
inline constexpr cp1251::Text kQuoteEnd{u8"»."};

// The executable says only "Неверный путь!"; here the folder is named.
inline constexpr cp1251::Text kNoGameExecutable{u8"Неверный путь: в папке «"};
inline constexpr cp1251::Text kNoGameExecutableEnd{
    u8"» нет VelmoriaSkyforge.exe. Укажите папку игры, в которой он лежит."};
inline constexpr cp1251::Text kCannotList{u8"Неверный путь: содержимое папки «"};
inline constexpr cp1251::Text kCannotListEnd{
    u8"» нельзя просмотреть (нет права на чтение папки), и не проверить, лежит ли в ней "
    u8"VelmoriaSkyforge.exe. Разрешите чтение (chmod u+r ПАПКА) или укажите другую папку."};
inline constexpr cp1251::Text kCannotEnter{u8"Неверный путь: в папку «"};
// Kept apart from the missing executable because the remedy differs: here the folder may be the
// right one, and it is the access rights that need attention.
inline constexpr cp1251::Text kCannotEnterEnd{
    u8"» не удаётся войти (нет права на вход в неё или в папку над ней). "
    u8"Проверьте права на эти папки или укажите другую."};

// The folder lock refused by the file system, not held by another.
inline constexpr cp1251::Text kLockRefused{u8"Не удалось заблокировать файл «"};
// Stands between two inserted values: it closes the quote round the file name and opens the
// bracket for the error code, which kLockRefusedEnd closes.
inline constexpr cp1251::Text kLockRefusedCode{
    u8"» от других копий русификатора: файловая система папки игры отказала (код ошибки "};
inline constexpr cp1251::Text kLockRefusedEnd{
    u8"). Ничего не изменено. Перенесите игру на локальный диск и повторите."};

// Another program has an archive open: the file, then the program and
// its process number, a Windows program under Wine, or one not found.
inline constexpr cp1251::Text kHeldFile{u8"Файл «"};
inline constexpr cp1251::Text kHeldBy{u8"» открыт программой «"};
inline constexpr cp1251::Text kHeldPid{u8"» (процесс "};
inline constexpr cp1251::Text kHeldByWindows{u8"» открыт программой Windows под Wine (игра или её лаунчер)"};
inline constexpr cp1251::Text kHeldByUnknown{
    u8"» открыт другой программой (какой, узнать не удалось: возможно, программой другого пользователя)"};
inline constexpr cp1251::Text kHeldEnd{
    u8", а пока он открыт, менять его нельзя. Ничего не изменено. "
    u8"Закройте игру и её лаунчер (или эту программу) и повторите."};
// The kernel could not be asked whether an archive is open: the file, the
// error code; the run goes on.
inline constexpr cp1251::Text kUnleased{u8"Система не сообщает, открыт ли файл «"};
inline constexpr cp1251::Text kUnleasedCode{u8"» другой программой (код ошибки "};
inline constexpr cp1251::Text kUnleasedEnd{
    u8"), поэтому русификатор поискал такие программы среди процессов сам и не нашёл; "
    u8"процессы, которые ему не видны (другого пользователя), он проверить не может."};
// The look through processes ran out of time: its seconds go between these.
inline constexpr cp1251::Text kLookUnfinished{u8" Просмотреть все процессы за "};
inline constexpr cp1251::Text kLookUnfinishedEnd{u8" секунды он не успел."};

// status, one per ArchiveStatus.
// An archive that is not there: one the game may lack, and one it needs.
inline constexpr cp1251::Text kAbsent{u8"архива нет; русификатору он не нужен"};
inline constexpr cp1251::Text kAbsentNeeded{
    u8"архива нет, а игре он нужен: нужна проверка файлов игры"};
inline constexpr cp1251::Text kOriginal{u8"оригинал"};
inline constexpr cp1251::Text kTranslated{u8"русифицирован; бэкап возвращает оригинал"};
inline constexpr cp1251::Text kInterrupted{
    u8"установка прервана; бэкап возвращает оригинал (выполните remove)"};
inline constexpr cp1251::Text kBadBackup{u8"бэкап не соответствует архиву"};
inline constexpr cp1251::Text kModified{u8"изменён, бэкапа нет"};
// A file that did not open: a text, the reason, and the text's end.
inline constexpr cp1251::Text kUnreadable{u8"не удалось посмотреть: "};
inline constexpr cp1251::Text kMissingArchive{
    u8"архива нет, но есть его бэкап: remove не пройдёт, нужна проверка файлов игры"};
// A backup another program holds or this user may not read fails the
// remove; a folder or a pipe in its place only when the archive holds the
// translation, and then the status says that instead.
inline constexpr cp1251::Text kUnreadableBackup{u8"бэкап не открывается: "};
inline constexpr cp1251::Text kUnreadableBackupEnd{u8"; remove скажет, что с ним сделать"};
inline constexpr cp1251::Text kUnwritable{u8"бэкап возвращает оригинал, но архив не открывается для записи: "};
inline constexpr cp1251::Text kUnwritableEnd{u8"; remove сейчас не пройдёт"};
// Why, one per FileErrorKind that an open gives; a file or folder stands
// between a text and kReasonEnd.
inline constexpr cp1251::Text kHeldByAnother{u8"его держит другая программа (закройте игру и её лаунчер)"};
inline constexpr cp1251::Text kNoRights{u8"нет прав (выполните команду от имени владельца папки игры)"};
inline constexpr cp1251::Text kReadOnlyFile{u8"он помечен «только для чтения» (chmod u+w "};
inline constexpr cp1251::Text kReadOnlyMedium{u8"диск доступен только для чтения"};
inline constexpr cp1251::Text kNotAFile{u8"на его месте не обычный файл (папка, канал или устройство)"};
inline constexpr cp1251::Text kFolderUnlisted{u8"содержимое папки нельзя просмотреть (chmod u+r "};
inline constexpr cp1251::Text kReasonEnd{u8")"};
inline constexpr cp1251::Text kTooManyOpen{u8"открыто слишком много файлов"};
inline constexpr cp1251::Text kDiskError{u8"ошибка ввода-вывода"};
inline constexpr cp1251::Text kNoReason{u8"причину система не назвала"};
inline constexpr cp1251::Text kTranslatedWithoutBackup{
    u8"русифицирован, но бэкапа, который вернул бы оригинал, нет: remove и install не помогут, "
    u8"нужна проверка файлов игры"};
// An original archive that the install never changes.
inline constexpr cp1251::Text kLeftAlone{u8"оригинал; русификатор его не меняет"};
// The last line, one per GameVerdict.
inline constexpr cp1251::Text kVerdictOriginal{u8"Итог: русификатор не установлен, игра в исходном виде."};
inline constexpr cp1251::Text kVerdictTranslated{
    u8"Итог: русификатор установлен; remove вернёт игру в исходный вид."};
inline constexpr cp1251::Text kVerdictUnfinished{
    u8"Итог: русификатор установлен не до конца; выполните remove, и игра вернётся в исходный вид."};
// A game not in order: what the lines above say of it, the file check
// before a file that did not open.
inline constexpr cp1251::Text kVerdictFileCheck{
    u8"Итог: не все архивы в порядке (см. выше), и remove их не вернёт. Проверьте целостность "
    u8"файлов игры в её лаунчере; оставшиеся бэкапы (.jbak) затем уберёт vlmskf-rus remove ПАПКА."};
inline constexpr cp1251::Text kVerdictNotOpened{
    u8"Итог: не каждый файл выше удалось посмотреть, поэтому об игре в целом сказать нечего. "
    u8"Устраните причину, названную выше, и снова выполните status."};

// check-sets.
inline constexpr cp1251::Text kSet{u8"Набор "};
// The count follows at once, and the "; " before kAppended comes from the caller, as in: замен:
// 193; будет дописано байт: and the number.
inline constexpr cp1251::Text kReplacements{u8"замен: "};
inline constexpr cp1251::Text kAppended{u8"будет дописано байт: "};
// A missing archive is harmless for this set, which is simply left out; kNoArchiveNeeded is for
// one without which the install fails.
inline constexpr cp1251::Text kNoArchiveOptional{u8"архива нет, набор не применяется"};
inline constexpr cp1251::Text kNoArchiveNeeded{u8"архива нет: установка не пройдёт"};
inline constexpr cp1251::Text kArchiveUnreadable{u8"архив не читается: установка не пройдёт"};
inline constexpr cp1251::Text kSetDamaged{u8"набор повреждён: установка не пройдёт"};
inline constexpr cp1251::Text kTooLarge{u8"архив превысил бы 4 ГБ: установка откажется"};
// The two leading spaces set the line under its set. The number and name of the replacement
// follow, as in "#1 event\script\0001\main.cl3".
inline constexpr cp1251::Text kSkipped{u8"  пропущена, в архиве нет такого имени: "};
inline constexpr cp1251::Text kByName{u8"  по имени: "};
// Joined with kAppliedTo it gives "записана цель 305, ляжет в запись 310": the entry number stored
// in the set, then the one found by name. The brackets round the pair are not part of these texts.
inline constexpr cp1251::Text kStoredTarget{u8"записана цель "};
inline constexpr cp1251::Text kAppliedTo{u8", ляжет в запись "};

}  // namespace tool_texts
