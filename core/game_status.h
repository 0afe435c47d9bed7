#pragma once

#include <string>
#include <vector>

#include "platform.h"

// Where each archive the uninstall knows stands: the remove's own look
// (ArchiveLook), and for an archive without a backup what the install
// would find in it.
enum class ArchiveStatus {
  Absent,
  // No backup and a readable table without uncompressed entries; or a
  // backup left over that records it as it is, which a remove deletes.
  Original,
  Translated,   // a backup that matches it, so a remove gives the original back
  Interrupted,  // a change cut short, which a remove finishes from the backup
  // A backup that does not match it, beside an archive without our
  // translation: a remove discards it, which costs nothing.
  BadBackup,
  Modified,     // no backup, and uncompressed entries or a damaged table
  Unreadable,   // there, but it cannot be opened: a remove fails on it while it has a backup
  // A backup beside an archive that is not there, where the remove looks
  // for the archive all the same and fails.
  MissingArchive,
  // A backup that cannot be opened: a remove fails on it while a retry may
  // read it, and names it otherwise.
  UnreadableBackup,
  // Our translation, with no backup that leads it back: neither a remove
  // nor an install can use it; the game's file check gives the original.
  TranslatedWithoutBackup,
  // A way back that the remove cannot take now: the archive does not open
  // for writing (another program holds it, no permission, read-only).
  Unwritable,
};

struct ArchiveReport {
  std::string path;  // as the catalogue gives it
  ArchiveStatus status;
  bool installed_into;  // one of the archives the install changes
  // For Unreadable, Unwritable and UnreadableBackup: why the file did not
  // open, or that its folder cannot be listed.
  FileErrorKind why = FileErrorKind::Generic;
};

// An archive the install changes that no game is without: its absence
// puts the game out of order.
bool Needed(const ArchiveReport& report);

// Every archive of the uninstall's list, in its order; the game folder is
// the current directory. A damaged table is reported through Message as
// the install would report it.
std::vector<ArchiveReport> GameStatus(Platform& platform);

// The game as a whole. An archive the install never changes counts only
// when it is neither absent nor original, and so does an absent DLC. A
// backup that leads nowhere, beside an archive without our translation,
// counts as the archive alone: the remove discards it.
enum class GameVerdict {
  Original,    // every archive as the game has it without the translation
  Translated,  // every one the install changes translated, beside a backup that gives it back
  // Some translated and others not, or a change cut short: a remove gives
  // the whole game back.
  Unfinished,
  // An archive that a remove cannot lead back, or one the game needs that
  // is not there or does not open.
  NotInOrder,
};

GameVerdict Verdict(const std::vector<ArchiveReport>& reports);
