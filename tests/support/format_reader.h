#pragma once

#include <cstdint>

#include "backup_file.h"
#include "game_fixture.h"
#include "pack_archive.h"

// The tests' own reading of an archive's table and of a backup, from their
// bytes and apart from the core's readers, so that a test says which field
// it means instead of writing out where it lies.

// The table of an archive: its entry count, or 0 for bytes too short to hold
// a head; and the size the count gives the table.
uint32_t EntryCount(const fixture::Bytes& archive);
inline uint64_t TableSize(uint64_t entry_count) {
  return kArchiveHeadSize + uint64_t(kEntryRecordSize) * entry_count;
}
inline uint64_t TableSize(const fixture::Bytes& archive) { return TableSize(EntryCount(archive)); }
// Where a field of record `number` lies in the archive.
inline constexpr uint64_t FieldPos(uint32_t number, uint32_t field) { return RecordPos(number) + field; }
uint32_t RecordField(const fixture::Bytes& archive, uint32_t number, uint32_t field);

// Where each field of a backup lies for a table of header_size bytes: the
// old length and the header size, the old header, the new length, the new
// header, then the trailer's tag and digest.
struct BackupLayout {
  static constexpr uint64_t kUnpatchedLength = 0;
  static constexpr uint64_t kHeaderSize = 4;
  static constexpr uint64_t kUnpatchedHeader = 8;

  uint64_t header_size = 0;
  uint64_t patched_length() const { return kUnpatchedHeader + header_size; }
  uint64_t patched_header() const { return patched_length() + 4; }
  // Where the five fields end and the trailer begins.
  uint64_t fields_end() const { return patched_header() + header_size; }
  uint64_t digest() const { return fields_end() + sizeof kTrailerTag; }
  uint64_t end() const { return fields_end() + kTrailerSize; }
};

// A backup's fields, as far as its bytes hold them whole.
struct BackupBytes {
  uint32_t unpatched_length = 0;
  BackupLayout at;           // header_size 0 when the file is shorter than 8 bytes
  bool old_half = false;     // the old length, the header size and the old header
  bool fields = false;       // all five fields, new length and header included
  // The fields, then nothing or a trailer: the tag and the SHA-256 of every
  // byte before the digest.
  bool whole = false;
  fixture::Bytes unpatched_header;  // when old_half
  uint32_t patched_length = 0;      // when fields
  fixture::Bytes patched_header;    // when fields
};

BackupBytes ReadBackupBytes(const fixture::Bytes& backup);
