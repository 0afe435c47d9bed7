#include "backup_file.h"

#include <algorithm>
#include <cstring>

#include "le.h"
#include "pack_archive.h"

std::string BackupPath(const std::string& archive_path) { return archive_path + kBackupSuffix; }

namespace {

constexpr uint64_t kLargestHeader = kArchiveHeadSize + uint64_t(kEntryRecordSize) * kMostEntries;

bool ReadNumber(InFile& file, uint32_t& value) {
  uint8_t bytes[4];
  if (file.Read(bytes, 4) != 4) return false;
  value = LoadLE32(bytes);
  return true;
}

void AddNumber(Sha256& sum, uint32_t value) {
  uint8_t bytes[4];
  StoreLE32(bytes, value);
  sum.Update(bytes, 4);
}

// A table as an archive holds it: its own count gives its size.
bool WholeTable(const std::vector<uint8_t>& header) {
  if (header.size() < kArchiveHeadSize) return false;
  const uint64_t count = LoadLE32(header.data() + 12);
  return header.size() == kArchiveHeadSize + kEntryRecordSize * count;
}

// The new header is read in pieces of whole records, so that a piece is
// checked record by record, and the old and the new header are never held
// both.
constexpr uint32_t kPieceRecords = kPieceSize / kEntryRecordSize;

// The patcher rewrites the last four fields of a record and nothing else:
// the head and the rest of each record are the same in both headers. The
// piece starts `at` bytes into the header, on a record boundary.
bool OnlyReplacedFieldsDiffer(const uint8_t* old_bytes, const uint8_t* new_bytes, uint32_t at, uint32_t n) {
  uint32_t i = 0;
  if (at == 0) {
    if (std::memcmp(old_bytes, new_bytes, kArchiveHeadSize) != 0) return false;
    i = kArchiveHeadSize;
  }
  for (; i < n; i += kEntryRecordSize)
    if (std::memcmp(old_bytes + i, new_bytes + i, kRecordSizeA) != 0) return false;
  return true;
}

// The lengths a backup records beside its table's size.
struct Lengths {
  uint32_t header_size, unpatched, patched;
};

// A record whose last four fields differ between the halves is one the
// install replaced, and both halves must say so: the new fields as the
// patcher writes them (size_a = size_b = the replacement's length,
// uncompressed, at data appended past the old end and inside the new
// length), the old ones at the entry's data inside the old archive, past
// its table. size_b is what an entry's data takes in the archive; size_a,
// which a compressed entry has larger, bounds nothing. The fields, in their
// order: size_a, size_b, compressed, offset.
bool ReplacedAsAnInstallDoes(const uint8_t* old_fields, const uint8_t* new_fields, const Lengths& l) {
  const uint32_t new_size_a = LoadLE32(new_fields), new_size = LoadLE32(new_fields + 4);
  const uint64_t new_begin = l.header_size + uint64_t(LoadLE32(new_fields + 12));
  const uint64_t old_end = l.header_size + uint64_t(LoadLE32(old_fields + 12)) + LoadLE32(old_fields + 4);
  return new_size_a == new_size && LoadLE32(new_fields + 8) == 0 && new_begin >= l.unpatched &&
         new_begin + new_size <= l.patched && old_end <= l.unpatched;
}

// Every record of the piece (as OnlyReplacedFieldsDiffer places it) whose
// replaced fields differ is replaced as an install does.
bool EachReplacedAsAnInstallDoes(const uint8_t* old_bytes, const uint8_t* new_bytes, uint32_t at, uint32_t n,
                                 const Lengths& lengths) {
  for (uint32_t i = at == 0 ? kArchiveHeadSize : 0; i < n; i += kEntryRecordSize) {
    const uint8_t* old_fields = old_bytes + i + kRecordSizeA;
    const uint8_t* new_fields = new_bytes + i + kRecordSizeA;
    if (std::memcmp(old_fields, new_fields, kEntryRecordSize - kRecordSizeA) != 0 &&
        !ReplacedAsAnInstallDoes(old_fields, new_fields, lengths))
      return false;
  }
  return true;
}

// The trailer after the fields read: the tag, and the digest of every byte
// of the file before the digest, fed to `sum` up to the tag.
bool TrailerMatches(InFile& file, Sha256& sum) {
  uint8_t trailer[kTrailerSize];
  if (file.Read(trailer, kTrailerSize) != kTrailerSize) return false;
  if (std::memcmp(trailer, kTrailerTag, sizeof kTrailerTag) != 0) return false;
  sum.Update(kTrailerTag, sizeof kTrailerTag);
  const Sha256::Digest digest = sum.Finish();
  return std::memcmp(trailer + sizeof kTrailerTag, digest.data(), digest.size()) == 0;
}

}  // namespace

std::optional<Backup> ReadBackup(InFile& file, NewHeaderPieces* beside) {
  const uint64_t length = file.Length();
  Backup b;
  file.Seek(0);
  if (length < 8 || !ReadNumber(file, b.unpatched_length) || !ReadNumber(file, b.header_size))
    return std::nullopt;
  // Both bounds before the first allocation by header_size: no table of an
  // archive is larger, and no file holds more than its length.
  if (b.header_size > kLargestHeader || length < 8 + uint64_t(b.header_size)) return std::nullopt;
  b.unpatched_header.resize(b.header_size);
  if (file.Read(b.unpatched_header.data(), b.header_size) != b.header_size) return std::nullopt;
  if (!WholeTable(b.unpatched_header) || b.unpatched_length < b.header_size) return std::nullopt;

  const uint64_t fields_end = 12 + 2 * uint64_t(b.header_size);
  if (length < fields_end) return b;
  // Cut inside the trailer: the install never got to the archive.
  if (length > fields_end && length < fields_end + kTrailerSize) return b;
  if (length > fields_end + kTrailerSize) return std::nullopt;
  const bool has_trailer = length > fields_end;
  uint32_t patched_length;
  if (!ReadNumber(file, patched_length)) return b;
  Sha256 sum;
  AddNumber(sum, b.unpatched_length);
  AddNumber(sum, b.header_size);
  sum.Update(b.unpatched_header.data(), b.header_size);
  AddNumber(sum, patched_length);

  if (beside && !beside->Begin(b.unpatched_length, patched_length)) beside = nullptr;
  bool only_replaced = true;
  // Nothing proves a backup without a trailer whole, so its replaced records
  // are checked instead. A trailer's digest proves the backup as written,
  // where these checks could only turn away a way back: the old header is
  // written back whatever its entries' offsets say.
  bool replaced_right = true;
  const Lengths lengths{b.header_size, b.unpatched_length, patched_length};
  const uint32_t most = kArchiveHeadSize + kPieceRecords * kEntryRecordSize;
  std::vector<uint8_t> piece(std::min(b.header_size, most));
  for (uint32_t at = 0; at < b.header_size;) {
    const uint32_t n = std::min(at == 0 ? most : most - kArchiveHeadSize, b.header_size - at);
    if (file.Read(piece.data(), n) != n) return b;
    const uint8_t* old_bytes = b.unpatched_header.data() + at;
    if (has_trailer) sum.Update(piece.data(), n);
    only_replaced = only_replaced && OnlyReplacedFieldsDiffer(old_bytes, piece.data(), at, n);
    if (!has_trailer)
      replaced_right = replaced_right && EachReplacedAsAnInstallDoes(old_bytes, piece.data(), at, n, lengths);
    if (beside) beside->Piece(old_bytes, piece.data(), n);
    at += n;
  }
  if (has_trailer && !TrailerMatches(file, sum)) return std::nullopt;
  if (patched_length < b.unpatched_length || !only_replaced) return b;
  // A new half that could be an install's but points where none points:
  // the bit that changed may as well lie in the old half, which the remove
  // would write back.
  if (!replaced_right) return std::nullopt;
  b.patched_length = patched_length;
  b.complete = true;
  return b;
}

void BackupWriter::Put(const void* data, uint32_t n) {
  file_.Write(data, n);
  sum_.Update(data, n);
}

void BackupWriter::PutNumber(uint32_t value) {
  uint8_t bytes[4];
  StoreLE32(bytes, value);
  Put(bytes, 4);
}

void BackupWriter::WriteHead(uint32_t unpatched_length, const std::vector<uint8_t>& header) {
  PutNumber(unpatched_length);
  PutNumber(static_cast<uint32_t>(header.size()));
  Put(header.data(), static_cast<uint32_t>(header.size()));
}

void BackupWriter::WriteTail(uint32_t patched_length, const std::vector<uint8_t>& header) {
  uint8_t length[4];
  StoreLE32(length, patched_length);
  uint8_t trailer[kTrailerSize];
  std::memcpy(trailer, kTrailerTag, sizeof kTrailerTag);
  sum_.Update(length, sizeof length);
  sum_.Update(header.data(), header.size());
  sum_.Update(kTrailerTag, sizeof kTrailerTag);
  const Sha256::Digest digest = sum_.Finish();
  std::memcpy(trailer + sizeof kTrailerTag, digest.data(), digest.size());
  const ByteView tail[] = {{length, sizeof length}, {header.data(), header.size()}, {trailer, kTrailerSize}};
  file_.WriteGather(tail);
}
