// The bare program followed by the least an install can do, through the
// Win32 calls: what Wine and the disk cost the executable's install before
// any work of ours. It starts and loads the rich-edit library as
// bare_start does, then, for each archive, the reads, writes and flushes of
// limit_install in the same order: it reads the table, writes the backup
// with both headers and flushes it, appends the set's data and flushes it,
// writes the patched table and flushes it. It takes the numbers stored in
// the set as they are and leaves a backup that our remove accepts.
//
//   bare_install GAME_FOLDER SETS_FOLDER      (both as Windows paths)
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "le.h"

namespace {

constexpr uint32_t kHead = 20;
constexpr uint32_t kRecord = 288;
constexpr uint32_t kReplacementHead = 272;

class File {
 public:
  File(const std::wstring& path, DWORD access, DWORD creation)
      : handle_(CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, creation, FILE_ATTRIBUTE_NORMAL,
                            nullptr)) {}
  ~File() {
    if (ok()) CloseHandle(handle_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
  uint64_t Length() const {
    LARGE_INTEGER size{};
    return GetFileSizeEx(handle_, &size) ? uint64_t(size.QuadPart) : 0;
  }
  bool Read(uint8_t* to, DWORD size) {
    DWORD got = 0;
    return ReadFile(handle_, to, size, &got, nullptr) && got == size;
  }
  bool WriteAt(const std::vector<uint8_t>& bytes, uint64_t at) {
    OVERLAPPED where{};
    where.Offset = DWORD(at);
    where.OffsetHigh = DWORD(at >> 32);
    DWORD put = 0;
    return WriteFile(handle_, bytes.data(), DWORD(bytes.size()), &put, &where) && put == bytes.size();
  }
  bool Flush() { return FlushFileBuffers(handle_); }

 private:
  HANDLE handle_;
};

std::vector<uint8_t> Contents(const std::wstring& path) {
  File file(path, GENERIC_READ, OPEN_EXISTING);
  std::vector<uint8_t> bytes(file.ok() ? file.Length() : 0);
  if (!file.ok() || !file.Read(bytes.data(), DWORD(bytes.size()))) bytes.clear();
  return bytes;
}

void Append(std::vector<uint8_t>& to, const uint8_t* from, size_t size) { to.insert(to.end(), from, from + size); }

bool Patch(const std::wstring& archive_path, const std::vector<uint8_t>& set) {
  if (set.size() < 4) return false;
  File archive(archive_path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  if (!archive.ok()) return false;
  const uint64_t file_length = archive.Length();
  std::vector<uint8_t> header(kHead);
  if (!archive.Read(header.data(), kHead)) return false;
  const uint32_t count = LoadLE32(header.data() + 12);
  const uint32_t header_size = kHead + kRecord * count;
  header.resize(header_size);
  if (!archive.Read(header.data() + kHead, header_size - kHead)) return false;

  File backup(archive_path + L".jbak", GENERIC_WRITE, CREATE_ALWAYS);
  if (!backup.ok()) return false;
  std::vector<uint8_t> saved(8);
  StoreLE32(saved.data(), uint32_t(file_length));
  StoreLE32(saved.data() + 4, header_size);
  Append(saved, header.data(), header_size);

  std::vector<uint8_t> data;
  uint32_t next = uint32_t(file_length - header_size);
  const uint32_t replacements = LoadLE32(set.data());
  for (size_t i = 0, pos = 4; i < replacements; ++i) {
    const uint8_t* r = set.data() + pos;
    const uint32_t target = LoadLE32(r), length = LoadLE32(r + 4 + 264);
    pos += kReplacementHead + length;
    if (target >= count) continue;
    uint8_t* record = header.data() + kHead + size_t(kRecord) * target + 272;
    StoreLE32(record, length);
    StoreLE32(record + 4, length);
    StoreLE32(record + 8, 0);
    StoreLE32(record + 12, next);
    next += length;
    Append(data, r + kReplacementHead, length);
  }
  uint8_t patched_length[4];
  StoreLE32(patched_length, header_size + next);
  Append(saved, patched_length, 4);
  Append(saved, header.data(), header_size);
  return backup.WriteAt(saved, 0) && backup.Flush() && archive.WriteAt(data, file_length) && archive.Flush() &&
         archive.WriteAt(header, 0) && archive.Flush();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  if (!LoadLibraryW(L"Riched32.dll") || __argc != 3) return 1;
  const std::wstring game = __wargv[1], sets = __wargv[2];
  const bool done = Patch(game + L"\\data\\GAME00000.pac", Contents(sets + L"\\set129.bin")) &&
                    Patch(game + L"\\data\\SYSTEM00000.pac", Contents(sets + L"\\set130.bin"));
  return done ? 0 : 1;
}
