/*
 * Holds the Russian wording of the two commands as compile-time constants, written as UTF-8
 * literals. The usage texts and the legend are whole; the other messages are cut into pieces
 * wherever a name, path or number has to go. Spaces and punctuation at the cuts belong to the
 * pieces, so a value goes in bare, and the pieces of one message have to be written in the order
 * they stand here.
 */
#pragma once

#include "cp1251.h"

// The texts of vlmskf-rus entries and extract, the translators' commands.
namespace entries_texts {

inline constexpr cp1251::Text kEntriesUsage{
    u8"Использование: vlmskf-rus entries ПАПКА [АРХИВ]\n"
    u8"АРХИВ — путь архива в папке игры, например data/GAME00000.pac; без него —\n"
    u8"все архивы игры, какие есть."};
// Each doubled backslash prints as one: entry names are split by backslashes, while the archive's
// path takes forward slashes.
inline constexpr cp1251::Text kExtractUsage{
    u8"Использование: vlmskf-rus extract [--replace] ПАПКА АРХИВ ИМЯ ФАЙЛ\n"
    u8"Записывает в ФАЙЛ байты записи ИМЯ (например event\\script\\0001\\main.cl3)\n"
    u8"из АРХИВА (например data/GAME00000.pac) папки игры ПАПКА. Существующий ФАЙЛ\n"
    u8"заменяется только с --replace."};

// entries: a list's lines, each under a comment on its entry.
inline constexpr cp1251::Text kEntryCount{u8", записей: "};
// Both lines start with #, which keeps them comments inside the list; a line added here needs the
// mark too.
inline constexpr cp1251::Text kLegend{
    u8"# Строки списка: TARGET, NAME и SOURCE (куда положить свой файл); над каждой —\n"
    u8"# сколько байт запись занимает в архиве и сжата ли она.\n"};
// With the number after the colon the noun never has to agree with it, as it would in "1 байт" but
// "2 байта".
inline constexpr cp1251::Text kBytes{u8": байт: "};
inline constexpr cp1251::Text kCompressed{u8", сжата"};
inline constexpr cp1251::Text kStored{u8", без сжатия"};

// extract.
inline constexpr cp1251::Text kNoSuchEntryPrefix{u8"В архиве "};
// The archive comes before this piece and the entry name after it; kPastTheEndMiddle takes them
// the other way round.
inline constexpr cp1251::Text kNoSuchEntryMiddle{u8" нет записи с именем "};
inline constexpr cp1251::Text kNoSuchEntrySuffix{
    u8". Регистр букв важен; все записи архива показывает vlmskf-rus entries ПАПКА АРХИВ."};
inline constexpr cp1251::Text kPastTheEndPrefix{u8"Запись "};
inline constexpr cp1251::Text kPastTheEndMiddle{u8" указывает за конец архива "};
inline constexpr cp1251::Text kPastTheEndSuffix{
    u8": архив повреждён. Проверьте целостность файлов игры в её лаунчере."};
inline constexpr cp1251::Text kCannotWritePrefix{u8"Не удалось записать файл "};
inline constexpr cp1251::Text kCannotWriteSuffix{
    u8": проверьте, что его папка есть и в неё можно писать."};
// What OUT may not be; the full path stands before each.
inline constexpr cp1251::Text kOutputLink{
    u8" — символическая ссылка, а extract через ссылки не пишет. Ничего не изменено; "
    u8"укажите другое имя файла."};
inline constexpr cp1251::Text kOutputNotAFile{
    u8" — не обычный файл (папка, канал, сокет или устройство), а extract пишет только в обычный "
    u8"файл. Ничего не изменено; укажите другое имя файла."};
// OutputFile tests for kept files before it looks at the replace flag, hence the words about
// --replace.
inline constexpr cp1251::Text kOutputKept{
    u8" — архив игры или бэкап архива, а в них extract не пишет, даже с --replace. Ничего не "
    u8"изменено; укажите файл вне папки игры."};
// Here the path goes between this piece and kOutputExistsEnd, not in front as with the three texts
// above.
inline constexpr cp1251::Text kOutputExists{u8"Файл "};
inline constexpr cp1251::Text kOutputExistsEnd{
    u8" уже есть, и extract его не изменил. Чтобы заменить его, добавьте --replace: "
    u8"vlmskf-rus extract --replace ПАПКА АРХИВ ИМЯ ФАЙЛ."};
// The archive grew shorter while the entry was read.
inline constexpr cp1251::Text kCutMeanwhilePrefix{u8"Архив "};
inline constexpr cp1251::Text kCutMeanwhileMiddle{u8" стал короче, пока из него читалась запись "};
inline constexpr cp1251::Text kCutMeanwhileEnd{
    u8". Закройте игру и её лаунчер (или другую программу, которая меняет архив) и повторите."};
// Starts a sentence of its own with no leading space, so whatever is written before it must supply
// the gap.
inline constexpr cp1251::Text kNothingWritten{u8"В "};
inline constexpr cp1251::Text kNothingWrittenEnd{u8" ничего не записано."};
inline constexpr cp1251::Text kCompressedPrefix{u8"Запись "};
inline constexpr cp1251::Text kCompressedMiddle{u8" сжата: в "};
inline constexpr cp1251::Text kCompressedSuffix{
    u8" записаны её байты так, как они хранятся в архиве, не распакованными."};

}  // namespace entries_texts
