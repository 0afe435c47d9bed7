#pragma once

#include <string>
#include <vector>

#include "platform.h"

// Where each archive the uninstall knows stands, judged from the disk.
enum class ArchiveStatus {
  Absent,
  // No backup and a readable table without uncompressed entries; or a
  // backup left over that records it as it is, which a remove deletes.
  Original,
  Translated,   // a backup that matches it, so a remove gives the original back
  Interrupted,  // a change cut short, which a remove finishes from the backup
  BadBackup,    // a backup that does not match it: a remove would discard it
  Modified,     // no backup, and uncompressed entries or a damaged table
  Unreadable,   // there, but it cannot be opened
  // A backup beside an archive that is not there, where the remove looks
  // for the archive all the same and fails.
  MissingArchive,
  UnreadableBackup,  // a backup that cannot be opened: a remove fails on it
  // Our translation, with no backup that leads it back: neither a remove
  // nor an install can use it; the game's file check gives the original.
  TranslatedWithoutBackup,
};

struct ArchiveReport {
  std::string path;  // as the catalogue gives it
  ArchiveStatus status;
};

// Every archive of the uninstall's list, in its order; the game folder is
// the current directory. A damaged table is reported through Message as
// the install would report it.
std::vector<ArchiveReport> GameStatus(Platform& platform);

// True when every present archive is original, or translated beside a
// backup that gives the original back.
bool AllInOrder(const std::vector<ArchiveReport>& reports);
