#pragma once

// Where the game keeps the archives the translation touches.
namespace catalogue {

inline constexpr char kGameExecutable[] = "\\VelmoriaSkyforge.exe";
inline constexpr char16_t kGameExecutableW[] = u"\\VelmoriaSkyforge.exe";
inline constexpr char kAnyDataBackup[] = ".\\data\\*.jbak";

struct InstallTarget {
  const char* path;
  const char* short_name;
  int set_number;
};

inline constexpr InstallTarget kGameData{".\\data\\GAME00000.pac", "GAME00000", 129};
inline constexpr InstallTarget kSystemData{".\\data\\SYSTEM00000.pac", "SYSTEM00000", 130};
inline constexpr InstallTarget kDlc6{".\\DLC\\VSKFDLC000000006\\VSKFDLC00000000600000.pac",
                                     "VSKFDLC00000000600000", 135};
// Every archive the install changes; the DLC's only when it is there.
inline constexpr const InstallTarget* kInstallTargets[] = {&kGameData, &kSystemData, &kDlc6};

// The archives the uninstall knows, in the order it restores them; a DLC
// archive is considered only when it is there.
struct RemoveTarget {
  const char* path;
  bool only_when_present;
};

inline constexpr RemoveTarget kRemoveOrder[] = {
    {".\\data\\GAME00000.pac", false},
    {".\\data\\GAME00001.pac", false},
    {".\\data\\SYSTEM00000.pac", false},
    {".\\DLC\\VSKFDLC000000007\\DL0100000.pac", true},
    {".\\DLC\\VSKFDLC000000008\\DL0200000.pac", true},
    {".\\DLC\\VSKFDLC000000009\\DL0300000.pac", true},
    {".\\DLC\\VSKFDLC000000006\\VSKFDLC00000000600000.pac", true},
};

}  // namespace catalogue
