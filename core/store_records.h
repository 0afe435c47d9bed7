#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the game stores write down about where they put games, read from
// the text of one file. Each reader takes the text whole or not at all: a
// file that is cut, damaged or nested past any real one gives nothing, and
// never more than its own text holds. Values come back as the file spells
// them (UTF-8, escapes undone); whether they name a folder at all is the
// caller's question.
namespace store_records {

// The library folders of Steam's libraryfolders.vdf, in the file's order:
// the "path" of each numbered object, or, in older files, the value of the
// numbered key itself.
std::vector<std::string> SteamLibraries(std::string_view vdf);

// The "installdir" of a Steam appmanifest_*.acf: the game's folder under
// the library's steamapps/common. Only a plain folder name counts: one
// that would lead out of common (a separator, "..") is none.
std::optional<std::string> SteamInstallDir(std::string_view acf);

// Every string value of the member key, at any depth of a JSON text, in
// its order: InstallLocation of an Epic .item manifest, install_path of
// Heroic's records.
std::vector<std::string> JsonStrings(std::string_view json, std::string_view key);

}  // namespace store_records
