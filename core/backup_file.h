#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform.h"
#include "sha256.h"

inline constexpr char kBackupSuffix[] = ".jbak";

// After the patched header, every backup of ours ends in this tag and the
// SHA-256 of every byte before that digest (the tag included). Older
// backups, and those of other programs that write the format, end at the
// patched header.
inline constexpr char kTrailerTag[8] = {'J', 'B', 'A', 'K', 'S', '2', '5', '6'};
inline constexpr uint32_t kTrailerSize = sizeof kTrailerTag + sizeof(Sha256::Digest);

// The file beside a patched archive from which it is put back byte for
// byte. A complete one is 12 + 2 * header_size bytes long, and the trailer
// after; the install writes it whole and flushes it before it touches the
// archive. Only the old half is held: the new header is read in pieces.
struct Backup {
  uint32_t unpatched_length = 0;
  uint32_t header_size = 0;
  std::vector<uint8_t> unpatched_header;
  // False when the file ends after the old header, or what follows it is
  // not what an install writes: the install that wrote it never got to the
  // archive, since it flushes the whole backup before it touches that. The
  // length below is then 0.
  bool complete = false;
  uint32_t patched_length = 0;
};

// Sees the new header as ReadBackup reads it, piece by piece, each piece
// beside the old header's bytes at the same place. Pieces follow each
// other from the header's start and end on record boundaries.
class NewHeaderPieces {
 public:
  virtual ~NewHeaderPieces() = default;
  // Once both lengths are read, before the first piece: false when the
  // pieces are not wanted (they are read and checked all the same).
  virtual bool Begin(uint32_t unpatched_length, uint32_t patched_length) = 0;
  virtual void Piece(const uint8_t* old_bytes, const uint8_t* new_bytes, uint32_t n) = 0;
};

std::string BackupPath(const std::string& archive_path);

// Reads the fields from the start of the file, as far as they are whole.
// Empty when the file does not hold even the old length and header, or
// they are what no install could have written: an old header that is not a
// whole table, larger than an archive's table can be, or an old length
// that would cut into it. The tail counts only when its length is no
// shorter than the old one and its header differs from the old one only in
// the fields a replacement rewrites. Nothing is allocated by a header_size
// that the file's length cannot hold.
//
// After the patched header the file ends, or holds the trailer: then the
// digest must match, or the backup is empty however well the rest looks.
// Without a trailer, a tail that counts must point every record it replaced
// where an install does (uncompressed, both sizes equal, at data appended
// between the old and the new length), and the old header such a record
// at data inside the old archive; otherwise the backup is empty.
// Fewer bytes than a trailer there are one cut short while it was written,
// so only the old half counts; more bytes, or a trailer of the right size
// without the tag, are damage and the backup is empty.
//
// The new header, when the file holds all of it, goes to `beside` piece by
// piece before the verdict on the file is known.
std::optional<Backup> ReadBackup(InFile& file, NewHeaderPieces* beside = nullptr);

// Writes a backup as the install needs it: the head and the old header
// before the table is patched in memory, the rest after.
class BackupWriter {
 public:
  explicit BackupWriter(OutFile& file) : file_(file) {}

  // The old length and header, from the archive's table as opened.
  void WriteHead(uint32_t unpatched_length, const std::vector<uint8_t>& header);
  // The new length, the new header and the trailer, in one gather write
  // (which a host that can hand the system several buffers makes without
  // copying the table). Should a power cut keep the trailer and lose
  // some of the new half before it, the digest fails and the backup counts
  // as damaged beside an archive the install had not touched yet.
  void WriteTail(uint32_t patched_length, const std::vector<uint8_t>& header);

 private:
  void Put(const void* data, uint32_t n);
  void PutNumber(uint32_t value);

  OutFile& file_;
  Sha256 sum_;
};
