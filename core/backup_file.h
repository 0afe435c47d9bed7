#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform.h"

inline constexpr char kBackupSuffix[] = ".jbak";

// The file beside a patched archive from which it is put back byte for
// byte. A complete one is 12 + 2 * header_size bytes long.
struct Backup {
  uint32_t unpatched_length = 0;
  uint32_t header_size = 0;
  std::vector<uint8_t> unpatched_header;
  uint32_t patched_length = 0;
  std::vector<uint8_t> patched_header;
};

std::string BackupPath(const std::string& archive_path);

// Reads the five fields from the start of the file. Empty when the file is
// too short for them; nothing is allocated by a header_size that the file's
// length cannot hold. Bytes after the last field are ignored.
std::optional<Backup> ReadBackup(File& file);

void WriteBackup(File& file, const Backup& backup);
