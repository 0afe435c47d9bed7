#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform.h"

inline constexpr char kBackupSuffix[] = ".jbak";

// The file beside a patched archive from which it is put back byte for
// byte. A complete one is 12 + 2 * header_size bytes long; the install
// writes it whole and flushes it before it touches the archive.
struct Backup {
  uint32_t unpatched_length = 0;
  uint32_t header_size = 0;
  std::vector<uint8_t> unpatched_header;
  // False when the file ends after the old header, or what follows it is
  // not what an install writes: the install that wrote it never got to the
  // archive, since it flushes the whole backup before it touches that. The
  // two fields below are then empty.
  bool complete = false;
  uint32_t patched_length = 0;
  std::vector<uint8_t> patched_header;
};

std::string BackupPath(const std::string& archive_path);

// Reads the fields from the start of the file, as far as they are whole.
// Empty when the file does not hold even the old length and header, or
// they are what no install could have written: an old header that is not a
// whole table, or an old length that would cut into it. The tail counts
// only when its length is no shorter than the old one and its header
// differs from the old one only in the fields a replacement rewrites. Nothing is
// allocated by a header_size that the file's length cannot hold. Bytes
// after the last field are ignored.
std::optional<Backup> ReadBackup(File& file);

// The backup's head and old header, from the archive's table as opened.
void WriteBackupHead(File& file, uint32_t unpatched_length, const std::vector<uint8_t>& header);
// The rest, from the table after patching.
void WriteBackupTail(File& file, uint32_t patched_length, const std::vector<uint8_t>& header);
