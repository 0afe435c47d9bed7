#include "game_search.h"

#include <algorithm>

#include "catalogue.h"
#include "cp1251.h"
#include "store_records.h"

namespace {

// Far more than any store's record file (a library list, a manifest,
// Heroic's list of every game it installed); a larger file is no record.
constexpr uint32_t kMostRecordBytes = 4u << 20;
// The names read from one folder (a library's steamapps or common, a
// manifests folder), and the libraries taken from one list.
constexpr size_t kMostNames = 8192;
constexpr size_t kMostLibraries = 256;

// A path as the host takes it, for comparing two that name one folder:
// separators alike, no separator at the end, Latin letters in one case
// (Windows' file names ignore case; the POSIX host finds names so too).
std::u16string Key(std::u16string path) {
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
    else if (c >= u'A' && c <= u'Z') c += 0x20;
  }
  while (path.size() > 1 && path.back() == u'\\') path.pop_back();
  return path;
}

// With the separator the folder is spelt with: a Linux path reads as one
// (both hosts take either).
std::u16string Join(std::u16string folder, std::u16string_view name) {
  const char16_t separator =
      folder.find(u'\\') == std::u16string::npos && folder.find(u'/') != std::u16string::npos ? u'/' : u'\\';
  while (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();
  folder += separator;
  folder += name;
  return folder;
}

// A record's text as the store wrote it, when it opens, is no larger than
// a record can be and reads whole.
std::optional<std::string> ReadRecord(FileSystem& files, const std::u16string& path) {
  try {
    Opened<InFile> file = files.OpenSharedRead(path);
    if (!file) return std::nullopt;
    const uint64_t length = file->Length();
    if (length > kMostRecordBytes) return std::nullopt;
    std::string text(static_cast<size_t>(length), '\0');
    if (file->Read(text.data(), static_cast<uint32_t>(length)) != length) return std::nullopt;
    return text;
  } catch (const FileError&) {
    return std::nullopt;
  }
}

// A value that is UTF-8 throughout, as UTF-16; nothing otherwise, since a
// folder named in broken text would be some other folder.
std::optional<std::u16string> Utf8Value(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const cp1251::Utf8Character c = cp1251::ReadUtf8(text, i);
    if (!c.valid || c.code == 0) return std::nullopt;
    i += c.length;
  }
  return cp1251::Utf8ToUtf16(text);
}

bool EndsWithoutCase(std::u16string_view name, std::u16string_view end) {
  return name.size() >= end.size() && Key(std::u16string(name.substr(name.size() - end.size()))) == end;
}

bool StartsWithoutCase(std::u16string_view name, std::u16string_view start) {
  return name.size() >= start.size() && Key(std::u16string(name.substr(0, start.size()))) == start;
}

class Search {
 public:
  explicit Search(FileSystem& files) : files_(files) {}

  void SteamRoot(const std::u16string& root) {
    std::vector<std::u16string> libraries;
    for (const char16_t* list : {u"steamapps\\libraryfolders.vdf", u"config\\libraryfolders.vdf"}) {
      const std::optional<std::string> text = ReadRecord(files_, Join(root, list));
      if (!text) continue;
      for (const std::string& path : store_records::SteamLibraries(*text))
        if (const std::optional<std::u16string> folder = Utf8Value(path)) libraries.push_back(*folder);
      if (libraries.size() > kMostLibraries) libraries.resize(kMostLibraries);
      break;
    }
    libraries.push_back(root);
    for (const std::u16string& library : libraries) SteamLibrary(library);
  }

  void GameFolder(const std::u16string& folder) {
    LookedIn(folder);
    Consider(folder);
  }

  void EpicManifests(const std::u16string& folder) {
    LookedIn(folder);
    for (const std::u16string& name : files_.FolderNames(folder, kMostNames))
      if (EndsWithoutCase(name, u".item")) Record(Join(folder, name), "InstallLocation");
  }

  void InstallRecord(const std::u16string& path) {
    LookedIn(path);
    Record(path, "install_path");
  }

  GameSearch Result() && { return std::move(result_); }

 private:
  // A library listed twice (by the root it is and by its own list, or by
  // two roots that are one folder) is searched once.
  void SteamLibrary(const std::u16string& library) {
    if (!LookedIn(library)) return;
    const std::u16string steamapps = Join(library, u"steamapps");
    const std::u16string common = Join(steamapps, u"common");
    bool named = false;
    std::vector<std::u16string> looked_into;
    for (const std::u16string& name : files_.FolderNames(steamapps, kMostNames)) {
      if (!StartsWithoutCase(name, u"appmanifest_") || !EndsWithoutCase(name, u".acf")) continue;
      const std::optional<std::string> text = ReadRecord(files_, Join(steamapps, name));
      const std::optional<std::string> dir = text ? store_records::SteamInstallDir(*text) : std::nullopt;
      const std::optional<std::u16string> folder = dir ? Utf8Value(*dir) : std::nullopt;
      if (!folder) continue;
      named |= Consider(Join(common, *folder));
      looked_into.push_back(Key(*folder));
    }
    if (named) return;
    // Manifests that name no copy of the game (lost, damaged, or a copy
    // moved in by hand): every other folder of common is looked into.
    for (const std::u16string& name : files_.FolderNames(common, kMostNames))
      if (std::find(looked_into.begin(), looked_into.end(), Key(name)) == looked_into.end())
        Consider(Join(common, name));
  }

  void Record(const std::u16string& path, std::string_view key) {
    const std::optional<std::string> text = ReadRecord(files_, path);
    if (!text) return;
    for (const std::string& value : store_records::JsonStrings(*text, key))
      if (const std::optional<std::u16string> folder = Utf8Value(value)) Consider(*folder);
  }

  // True when folder holds the game executable (found now or before).
  bool Consider(const std::u16string& folder) {
    if (folder.empty() || !files_.FileExists(Join(folder, catalogue::kGameExecutableW + 1))) return false;
    const std::u16string key = Key(folder);
    if (std::find(found_keys_.begin(), found_keys_.end(), key) == found_keys_.end()) {
      found_keys_.push_back(key);
      result_.found.push_back(folder);
    }
    return true;
  }

  // False when it was looked in already.
  bool LookedIn(const std::u16string& place) {
    const std::u16string key = Key(place);
    if (std::find(looked_keys_.begin(), looked_keys_.end(), key) != looked_keys_.end()) return false;
    looked_keys_.push_back(key);
    result_.looked_in.push_back(place);
    return true;
  }

  FileSystem& files_;
  GameSearch result_;
  std::vector<std::u16string> found_keys_;
  std::vector<std::u16string> looked_keys_;
};

}  // namespace

GameSearch FindGame(FileSystem& files, const StorePlaces& places) {
  Search search(files);
  for (const std::u16string& root : places.steam_roots) search.SteamRoot(root);
  for (const std::u16string& folder : places.game_folders) search.GameFolder(folder);
  for (const std::u16string& folder : places.epic_manifests) search.EpicManifests(folder);
  for (const std::u16string& record : places.install_records) search.InstallRecord(record);
  return std::move(search).Result();
}
