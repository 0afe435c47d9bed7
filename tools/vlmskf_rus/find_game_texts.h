#pragma once

#include "cp1251.h"

// What the tool says when it looks for the game itself, given no folder.
// A folder or a command stands between a text and the next.
namespace find_game_texts {

// The first line of the run: the folder it works in.
inline constexpr cp1251::Text kFound{u8"Папка игры найдена: "};

inline constexpr cp1251::Text kSeveral{u8"Игра найдена в нескольких папках:"};
inline constexpr cp1251::Text kSeveralEnd{u8"Ничего не изменено. Укажите нужную папку: vlmskf-rus "};

inline constexpr cp1251::Text kNone{
    u8"Папка игры не указана, а сам русификатор игру не нашёл. Он искал VelmoriaSkyforge.exe в библиотеках "
    u8"Steam и в записях Heroic о его играх GOG и Epic; вот что он смотрел:"};
inline constexpr cp1251::Text kNoneEnd{
    u8"Укажите папку игры, в которой лежит VelmoriaSkyforge.exe (в Steam её открывает «Управление», "
    u8"«Просмотреть локальные файлы»): vlmskf-rus "};

inline constexpr cp1251::Text kFolderOperand{u8" ПАПКА"};

}  // namespace find_game_texts
