// The stores' records as the stores write them, whole, damaged and odd.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store_records.h"

namespace {

using Values = std::vector<std::string>;

// The literal is raw, so each doubled backslash and escaped quote reaches the reader as a file
// holds it, and C:\\Program Files must come back with one backslash. SteamLibrary first occurs in
// the path of library 1, after library 0 is complete; a case below cuts the text there.
constexpr const char* kLibraries = R"("libraryfolders"
{
	"0"
	{
		"path"		"C:\\Program Files (x86)\\Steam"
		"label"		""
		"contentid"		"3263328923874509785"
		"totalsize"		"0"
		"update_clean_bytes_tally"		"71683869"
		"time_last_update_corruption"		"0"
		"apps"
		{
			"228980"		"449512421"
			"1150690"		"12301938473"
		}
	}
	"1"
	{
		"path"		"D:\\SteamLibrary"
		"label"		"Игры \"быстрые\""
		"contentid"		"6014734958474851329"
		"totalsize"		"1000186310656"
		"apps"
		{
		}
	}
}
)";

// Here a numbered key holds the path itself instead of an object. The two other keys hold plain
// strings as well, so the reader must choose by key: 1584123456 is no path.
constexpr const char* kOldLibraries = R"("LibraryFolders"
{
	"TimeNextStatsReport"		"1584123456"
	"ContentStatsID"		"-4512382384742935121"
	"1"		"D:\\SteamLibrary"
	"2"		"/run/media/mmcblk0p1"
}
)";

// installdir stands before LastUpdated, so the case cut at LastUpdated still contains the whole
// folder name, yet expects none because the text no longer closes.
constexpr const char* kManifest = R"("AppState"
{
	"appid"		"1234560"
	"Universe"		"1"
	"name"		"Velmoria Skyforge"
	"StateFlags"		"4"
	"installdir"		"Velmoria Skyforge"
	"LastUpdated"		"1700000000"
	"SizeOnDisk"		"9876543210"
	"InstalledDepots"
	{
		"1234561"
		{
			"manifest"		"8123456789012345678"
			"size"		"9876543210"
		}
	}
	"UserConfig"
	{
		"language"		"english"
	}
}
)";

// Dropping the last three characters, the brace and the line breaks round it, leaves the members
// whole and only the object open, which must be enough to refuse it. ManifestLocation holds a path
// too and must stay out.
constexpr const char* kEpicItem = R"({
	"FormatVersion": 0,
	"bIsIncompleteInstall": false,
	"LaunchCommand": "",
	"LaunchExecutable": "VelmoriaSkyforge.exe",
	"ManifestLocation": "C:\\ProgramData\\Epic\\EpicGamesLauncher\\Data\\Manifests",
	"InstallLocation": "C:\\Program Files\\Epic Games\\VelmoriaSkyforge",
	"DisplayName": "Velmoria Skyforge",
	"AppCategories": ["public", "games", "applications"],
	"InstallSize": 12345678901,
	"bCanRunOffline": true
}
)";

constexpr const char* kHeroicGog =
    R"({"installed":[{"platform":"windows","executable":"","install_path":"/home/deck/Games/Heroic/Velmoria Skyforge",)"
    R"("install_size":"9.1 GiB","is_dlc":false,"version":"1.0","appName":"1234567890","installedWithDLCs":false,)"
    R"("language":"en-US","versionEtag":"","buildId":"123"},{"platform":"linux","install_path":"\/home\/deck\/Games\/)"
    R"(\u0418\u0433\u0440\u0430","is_dlc":false}]})";

// install_path occurs twice, as a string and, inside save_path, as the number 7; only the string
// may come back.
constexpr const char* kHeroicLegendary =
    R"({"Velmoria": {"app_name": "Velmoria", "base_urls": ["https://example.invalid"], "can_run_offline": true,)"
    R"( "executable": "VelmoriaSkyforge.exe", "install_path": "/home/deck/Games/Heroic/VelmoriaSkyforge",)"
    R"( "install_size": 1.5e10, "install_tags": [], "manifest_path": null, "platform": "Windows",)"
    R"( "save_path": {"install_path": 7}, "title": "Velmoria Skyforge"}})";

enum class Reader { Libraries, InstallDir, InstallLocation, InstallPath };

struct Case {
  const char* what;
  Reader reader;
  // Not a pointer, because the binary case starts with a zero byte and passes its length, 5; read
  // as a C string it would be empty.
  std::string text;
  Values expected;
};

// Gives the readers one result type so that one table serves them: a missing installdir becomes an
// empty list, a found one a list of one.
Values Read(Reader reader, const std::string& text) {
  switch (reader) {
    case Reader::Libraries: return store_records::SteamLibraries(text);
    case Reader::InstallDir: {
      const std::optional<std::string> dir = store_records::SteamInstallDir(text);
      return dir ? Values{*dir} : Values{};
    }
    case Reader::InstallLocation: return store_records::JsonStrings(text, "InstallLocation");
    case Reader::InstallPath: return store_records::JsonStrings(text, "install_path");
  }
  return {};
}

// If at is npos, from a find that failed, the whole text comes back, and a case that expects
// nothing then fails instead of passing uncut.
std::string Cut(const std::string& text, size_t at) { return text.substr(0, at); }

TEST(StoreRecords, ReadAsTheStoresWriteThem) {
  const std::string libraries = kLibraries, manifest = kManifest, item = kEpicItem;
  // Damage voids the whole result: cut inside library 1, the list must not even give library 0. A
  // library with no path or an empty one is merely skipped, and E:\S after it is still read.
  const Case cases[] = {
      {"nested libraries, doubled backslashes, an escaped quote in a label", Reader::Libraries, libraries,
       {"C:\\Program Files (x86)\\Steam", "D:\\SteamLibrary"}},
      {"the older layout: paths as values of numbered keys", Reader::Libraries, kOldLibraries,
       {"D:\\SteamLibrary", "/run/media/mmcblk0p1"}},
      {"keys in another case, bare words, a comment", Reader::Libraries,
       "// written by hand\n\"LIBRARYFOLDERS\" { 0 { PATH /mnt/games } }", {"/mnt/games"}},
      {"a library without a path, one with an empty path", Reader::Libraries,
       R"("libraryfolders" { "0" { "label" "x" } "1" { "path" "" } "2" { "path" "E:\\S" } })", {"E:\\S"}},
      {"cut inside a string", Reader::Libraries, Cut(libraries, libraries.find("SteamLibrary")), {}},
      {"cut before the last brace", Reader::Libraries, Cut(libraries, libraries.rfind('}')), {}},
      {"a brace too many", Reader::Libraries, libraries + "}", {}},
      {"a key with no value", Reader::Libraries, R"("libraryfolders" { "0" })", {}},
      {"nested past any real file", Reader::Libraries,
       "\"libraryfolders\" " + std::string(1000, '{') + std::string(1000, '}'), {}},
      {"not the library list", Reader::Libraries, manifest, {}},
      {"empty", Reader::Libraries, "", {}},
      {"binary bytes", Reader::Libraries, std::string("\x00\xff\x01{\"", 5), {}},
      {"a manifest's installdir", Reader::InstallDir, manifest, {"Velmoria Skyforge"}},
      {"a cut manifest", Reader::InstallDir, Cut(manifest, manifest.find("LastUpdated")), {}},
      {"an installdir that leads out of common", Reader::InstallDir,
       R"("AppState" { "installdir" "..\\..\\Windows" })", {}},
      {"an installdir of dots", Reader::InstallDir, R"("AppState" { "installdir" ".." })", {}},
      {"an installdir that is an object", Reader::InstallDir, R"("AppState" { "installdir" { } })", {}},
      {"Epic's manifest", Reader::InstallLocation, item, {"C:\\Program Files\\Epic Games\\VelmoriaSkyforge"}},
      {"Epic's manifest cut short", Reader::InstallLocation, Cut(item, item.size() - 3), {}},
      {"Epic's manifest with a trailing comma", Reader::InstallLocation,
       R"({"InstallLocation": "C:\\G", })", {}},
      {"a bad escape", Reader::InstallLocation, R"({"InstallLocation": "C:\G"})", {}},
      {"a lone surrogate", Reader::InstallLocation, R"({"InstallLocation": "\ud800x"})", {}},
      {"Heroic's GOG games, escaped slashes and Cyrillic", Reader::InstallPath, kHeroicGog,
       {"/home/deck/Games/Heroic/Velmoria Skyforge", "/home/deck/Games/Игра"}},
      {"Heroic's Epic games: a number where a path would be is none", Reader::InstallPath, kHeroicLegendary,
       {"/home/deck/Games/Heroic/VelmoriaSkyforge"}},
      {"JSON nested past any real file", Reader::InstallPath, std::string(5000, '['), {}},
      {"text after the value", Reader::InstallPath, std::string(kHeroicGog) + "x", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.reader, c.text), c.expected) << c.what;
}

}  // namespace
