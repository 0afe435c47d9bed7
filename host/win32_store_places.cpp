#include "win32_store_places.h"

#include "win32_api.h"

namespace {

// Longer than any folder Windows opens; a longer value is no folder.
constexpr DWORD kMostValueChars = 32768;
// More games than any player has from one store.
constexpr DWORD kMostGames = 4096;

// A string value, REG_SZ only, as UTF-16 without its terminator; nothing
// for a key or value not there, another type or an empty string.
std::optional<std::u16string> StringValue(HKEY root, const wchar_t* subkey, const wchar_t* name) {
  HKEY key;
  if (RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) return std::nullopt;
  std::wstring value(kMostValueChars, L'\0');
  DWORD type = 0;
  DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  const LSTATUS status =
      RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  value.resize(bytes / sizeof(wchar_t));
  // The terminator, which a program may or may not have stored, and
  // anything after it.
  value.resize(value.find(L'\0') == std::wstring::npos ? value.size() : value.find(L'\0'));
  if (value.empty()) return std::nullopt;
  return std::u16string(value.begin(), value.end());
}

// Steam writes its own folder with forward slashes, in lower case.
std::u16string WithBackslashes(std::u16string path) {
  for (char16_t& c : path)
    if (c == u'/') c = u'\\';
  return path;
}

std::vector<std::u16string> GogGames() {
  std::vector<std::u16string> folders;
  const wchar_t* games = L"SOFTWARE\\GOG.com\\Games";
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, games, 0, KEY_ENUMERATE_SUB_KEYS | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return folders;
  wchar_t id[256];
  for (DWORD i = 0; i < kMostGames; ++i) {
    DWORD length = static_cast<DWORD>(std::size(id));
    const LSTATUS status = RegEnumKeyExW(key, i, id, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) continue;
    const std::wstring subkey = std::wstring(games) + L"\\" + id;
    if (const std::optional<std::u16string> path = StringValue(HKEY_LOCAL_MACHINE, subkey.c_str(), L"path"))
      folders.push_back(*path);
  }
  RegCloseKey(key);
  return folders;
}

}  // namespace

StorePlaces Win32StorePlaces() {
  StorePlaces places;
  if (const auto path = StringValue(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath"))
    places.steam_roots.push_back(WithBackslashes(*path));
  if (const auto path = StringValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Valve\\Steam", L"InstallPath"))
    places.steam_roots.push_back(WithBackslashes(*path));
  places.game_folders = GogGames();
  wchar_t data[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"ProgramData", data, MAX_PATH);
  if (length > 0 && length < MAX_PATH)
    places.epic_manifests.push_back(std::u16string(data, data + length) +
                                    u"\\Epic\\EpicGamesLauncher\\Data\\Manifests");
  return places;
}
