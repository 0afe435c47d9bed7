#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack_archive.h"

// Builds game folders in the game's own formats for tests and the demo.
// Every byte the installer must preserve carries a recognisable pattern,
// so a byte that is lost or moved shows up in a comparison.
namespace fixture {

using Bytes = std::vector<uint8_t>;

// The fields of the archive's table that the core reads without a name.
inline constexpr uint32_t kCountAt = 12;  // the entry count, in the head
inline constexpr uint32_t kRecordSizeB = kRecordSizeA + 4;
inline constexpr uint32_t kRecordCompressed = kRecordSizeA + 8;
inline constexpr uint32_t kRecordOffset = kRecordSizeA + 12;

struct Entry {
  std::string name;  // Windows-1251, backslash-separated
  Bytes data;
  uint32_t compressed = 1;
};

struct Replacement {
  uint32_t target;
  std::string name;
  Bytes data;
};

Bytes MakeArchive(const std::vector<Entry>& entries, uint8_t seed = 0);
Bytes MakeSet(const std::vector<Replacement>& replacements);

Bytes ReadHostFile(const std::string& host_path);

// "event\script\0001\main.cl3" for 1.
std::string ScriptName(int number);
// Entries the shipped translation replaces, at the numbers it expects.
std::vector<Entry> GameDataEntries();
std::vector<Entry> SystemDataEntries();
std::vector<Entry> Dlc6Entries();

inline constexpr char kGameData[] = ".\\data\\GAME00000.pac";
inline constexpr char kSystemData[] = ".\\data\\SYSTEM00000.pac";
inline constexpr char kDlc6[] = ".\\DLC\\VSKFDLC000000006\\VSKFDLC00000000600000.pac";
inline constexpr char kExecutable[] = ".\\VelmoriaSkyforge.exe";

// A folder on the host; paths are relative, Windows-1251, backslashed.
class GameFolder {
 public:
  // A fresh temporary folder, removed again by the destructor.
  GameFolder();
  // An existing or new folder that is kept.
  explicit GameFolder(std::string root);
  ~GameFolder();
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  const std::string& root() const { return root_; }
  std::string HostPath(const std::string& path) const;

  void Write(const std::string& path, const Bytes& bytes) const;
  Bytes Read(const std::string& path) const;
  bool Exists(const std::string& path) const;
  void Remove(const std::string& path) const;

  // The executable, the game and system data archives and, if asked for,
  // the DLC 6 archive, laid out for the shipped translation.
  void AddGame(bool with_dlc6) const;

 private:
  std::string root_;
  bool temporary_;
};

}  // namespace fixture
