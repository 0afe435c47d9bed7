/*
 * Holds the wording of the entries and extract commands as constants in the code page the
 * platform's messages take; the listing converts them to UTF-8 as it prints. Messages that quote a
 * name or path are split into pieces, and the caller joins them around the quoted part, so the
 * spaces at their edges matter.
 */
#pragma once

#include "cp1251.h"

// The texts of vlmskf-rus entries and extract, the translators' commands.
namespace entries_texts {

inline constexpr cp1251::Text kEntriesUsage{
    u8"Использование: vlmskf-rus entries ПАПКА [АРХИВ]\n"
    u8"АРХИВ — путь архива в папке игры, например data/GAME00000.pac; без него —\n"
    u8"все архивы игры, какие есть."};
inline constexpr cp1251::Text kExtractUsage{
    u8"Использование: vlmskf-rus extract ПАПКА АРХИВ ИМЯ ФАЙЛ\n"
    u8"Записывает в ФАЙЛ байты записи ИМЯ (например event\\script\\0001\\main.cl3)\n"
    u8"из АРХИВА (например data/GAME00000.pac) папки игры ПАПКА."};

// entries: a list's lines, each under a comment on its entry.
inline constexpr cp1251::Text kEntryCount{u8", записей: "};
// Each line starts with "#" so that a list made from the output still packs, and the text ends its
// own last line because the caller adds no break.
inline constexpr cp1251::Text kLegend{
    u8"# Строки списка: TARGET, NAME и SOURCE (куда положить свой файл); над каждой —\n"
    u8"# сколько байт запись занимает в архиве и сжата ли она.\n"};
// Follows the entry's number, and one of the next two ends the line: "# 12: байт: 340, сжата".
inline constexpr cp1251::Text kBytes{u8": байт: "};
inline constexpr cp1251::Text kCompressed{u8", сжата"};
inline constexpr cp1251::Text kStored{u8", без сжатия"};

// extract.
inline constexpr cp1251::Text kNoSuchEntryPrefix{u8"В архиве "};
inline constexpr cp1251::Text kNoSuchEntryMiddle{u8" нет записи с именем "};
inline constexpr cp1251::Text kNoSuchEntrySuffix{
    u8". Регистр букв важен; все записи архива показывает vlmskf-rus entries ПАПКА АРХИВ."};
// Serves both an entry whose range overruns the archive's length and a read that ends early.
inline constexpr cp1251::Text kPastTheEndPrefix{u8"Запись "};
inline constexpr cp1251::Text kPastTheEndMiddle{u8" указывает за конец архива "};
inline constexpr cp1251::Text kPastTheEndSuffix{
    u8": архив повреждён. Проверьте целостность файлов игры в её лаунчере."};
inline constexpr cp1251::Text kCannotWritePrefix{u8"Не удалось записать файл "};
inline constexpr cp1251::Text kCannotWriteSuffix{
    u8": проверьте, что его папка есть и в неё можно писать."};
inline constexpr cp1251::Text kCompressedPrefix{u8"Запись "};
inline constexpr cp1251::Text kCompressedMiddle{u8" сжата: в "};
inline constexpr cp1251::Text kCompressedSuffix{
    u8" записаны её байты так, как они хранятся в архиве, не распакованными."};

}  // namespace entries_texts
