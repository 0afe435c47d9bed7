#pragma once

#include "cp1251.h"

// The texts of the command-line tool beside the installer's own.
namespace tool_texts {

inline constexpr cp1251::Text kHelp{
    u8"vlmskf-rus — русификатор диалогов, версия 2.2, для Linux\n"
    u8"(игра под Proton или Wine, Steam Deck).\n"
    u8"\n"
    u8"Использование:\n"
    u8"  vlmskf-rus install ПАПКА     установить русификатор\n"
    u8"  vlmskf-rus remove ПАПКА      удалить его: вернуть архивы из бэкапов (.jbak)\n"
    u8"  vlmskf-rus status ПАПКА      показать, в каком состоянии каждый архив игры\n"
    u8"  vlmskf-rus check-sets ПАПКА  проверить встроенные наборы замен по архивам игры\n"
    u8"  vlmskf-rus --help            эта справка\n"
    u8"\n"
    u8"ПАПКА — папка игры, в которой лежит VelmoriaSkyforge.exe; путь может быть\n"
    u8"относительным. Установка при успехе ничего не выводит; сообщения об ошибках\n"
    u8"идут в стандартный поток ошибок, отчёты status и check-sets — в стандартный вывод.\n"
    u8"\n"
    u8"Код завершения:\n"
    u8"  0   готово; для status — все архивы в порядке; для check-sets — все замены\n"
    u8"      будут применены\n"
    u8"  1   установка не удалась; для status — не все архивы в порядке; для check-sets —\n"
    u8"      какие-то замены не будут применены\n"
    u8"  2   русификатор уже установлен\n"
    u8"  3   неверный путь: в папке нет VelmoriaSkyforge.exe\n"
    u8"  4   уже запущено: русификатор работает в другом процессе или с этой же папкой\n"
    u8"      игры работает другая его копия (в том числе программа под Wine)\n"
    u8"  6   удаление не удалось\n"
    u8"  64  неверная команда\n"};

inline constexpr cp1251::Text kUsage{
    u8"Использование: vlmskf-rus install|remove|status|check-sets ПАПКА\n"
    u8"Подробнее: vlmskf-rus --help\n"};

// status, one per ArchiveStatus.
inline constexpr cp1251::Text kAbsent{u8"нет"};
inline constexpr cp1251::Text kOriginal{u8"оригинал"};
inline constexpr cp1251::Text kTranslated{u8"русифицирован; бэкап возвращает оригинал"};
inline constexpr cp1251::Text kInterrupted{
    u8"установка прервана; бэкап возвращает оригинал (выполните remove)"};
inline constexpr cp1251::Text kBadBackup{u8"бэкап не соответствует архиву"};
inline constexpr cp1251::Text kModified{u8"изменён, бэкапа нет"};
inline constexpr cp1251::Text kUnreadable{u8"не открывается"};
inline constexpr cp1251::Text kMissingArchive{
    u8"архива нет, но есть его бэкап: remove не пройдёт, нужна проверка файлов игры"};
inline constexpr cp1251::Text kUnreadableBackup{u8"бэкап не открывается: remove не пройдёт"};
inline constexpr cp1251::Text kTranslatedWithoutBackup{
    u8"русифицирован, но бэкапа, который вернул бы оригинал, нет: remove и install не помогут, "
    u8"нужна проверка файлов игры"};

// check-sets.
inline constexpr cp1251::Text kSet{u8"Набор "};
inline constexpr cp1251::Text kReplacements{u8"замен: "};
inline constexpr cp1251::Text kAppended{u8"будет дописано байт: "};
inline constexpr cp1251::Text kNoArchiveOptional{u8"архива нет, набор не применяется"};
inline constexpr cp1251::Text kNoArchiveNeeded{u8"архива нет: установка не пройдёт"};
inline constexpr cp1251::Text kArchiveUnreadable{u8"архив не читается: установка не пройдёт"};
inline constexpr cp1251::Text kSetDamaged{u8"набор повреждён: установка не пройдёт"};
inline constexpr cp1251::Text kTooLarge{u8"архив превысил бы 4 ГБ: установка откажется"};
inline constexpr cp1251::Text kSkipped{u8"  пропущена, в архиве нет такого имени: "};
inline constexpr cp1251::Text kByName{u8"  по имени: "};
inline constexpr cp1251::Text kStoredTarget{u8"записана цель "};
inline constexpr cp1251::Text kAppliedTo{u8", ляжет в запись "};

}  // namespace tool_texts
