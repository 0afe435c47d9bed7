#include "win32_platform.h"

#include <commctrl.h>
#include <restartmanager.h>
#include <winternl.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "cp1251.h"
#include "library.h"
#include "message_box.h"
#include "under_wine.h"

FileErrorKind FileErrorKindOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return FileErrorKind::FileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return FileErrorKind::BadPath;
    case ERROR_TOO_MANY_OPEN_FILES: return FileErrorKind::TooManyOpenFiles;
    case ERROR_ACCESS_DENIED: return FileErrorKind::AccessDenied;
    case ERROR_WRITE_PROTECT: return FileErrorKind::ReadOnlyMedium;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK: return FileErrorKind::BadSeek;
    // A file another program maps cannot be cut, even once that program
    // has closed its handles: it is in use as much as one held open.
    case ERROR_SHARING_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return FileErrorKind::SharingViolation;
    case ERROR_LOCK_VIOLATION: return FileErrorKind::LockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return FileErrorKind::DiskFull;
    case ERROR_HANDLE_EOF: return FileErrorKind::EndOfFile;
    case ERROR_BAD_FILE_TYPE: return FileErrorKind::NotAFile;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE: return FileErrorKind::HardIO;
    default: return FileErrorKind::Generic;
  }
}

namespace {

std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

std::u16string Utf16(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

std::wstring HostPath(const std::string& path_1251) { return Wide(cp1251::ToUtf16(path_1251)); }

std::wstring FullPathOf(const std::wstring& path) {
  DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  full.resize(length < needed ? length : 0);
  return full.empty() ? path : full;
}

// The classic limit holds whatever the host would allow, so that the game
// folder behaves the same on every Windows and under Wine.
bool WithinPathLimit(const std::wstring& path, const std::wstring& full_path) {
  return path.size() < MAX_PATH && full_path.size() < MAX_PATH;
}

// A file of any of the three modes, handed out as the mode it was opened
// in: the handle's own access is that mode's.
class Win32File : public UpdateFile {
 public:
  Win32File(HANDLE handle, std::wstring full_path)
      : handle_(handle), full_path_(std::move(full_path)) {}
  Win32File(const Win32File&) = delete;
  Win32File& operator=(const Win32File&) = delete;
  ~Win32File() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  uint32_t Read(void* buffer, uint32_t n) override {
    DWORD got = 0;
    if (!ReadFile(handle_, buffer, n, &got, nullptr)) Fail();
    return got;
  }

  void Write(const void* data, uint32_t n) override {
    DWORD put = 0;
    if (!WriteFile(handle_, data, n, &put, nullptr)) Fail();
    if (put != n) throw FileError(FileErrorKind::DiskFull, Utf16(full_path_));
  }

  // WriteFileGather takes only whole pages at page-aligned addresses, on a
  // file opened with FILE_FLAG_NO_BUFFERING at sector-aligned positions:
  // the embedded data and the tables lie anywhere and the writes end
  // anywhere. So a piece of 1 MiB or more (a table) goes out in a WriteFile
  // of its own straight from where it lies, and the smaller ones between
  // them are joined, up to 1 MiB at a time, so that thousands of small
  // files still cost a handful of calls. The calls follow each other at the
  // position, so the file holds the pieces joined, and a call that fails
  // leaves what came before it: a prefix, as of one write.
  void WriteGather(std::span<const ByteView> pieces) override {
    std::vector<uint8_t> joined;
    size_t first = 0, waiting = 0;  // pieces [first, i) wait, `waiting` bytes
    auto write_waiting = [&](size_t end) {
      if (end - first == 1) {
        Write(pieces[first].data, static_cast<uint32_t>(pieces[first].size));
      } else if (end > first) {
        joined.clear();
        for (size_t i = first; i < end; ++i)
          joined.insert(joined.end(), pieces[i].data, pieces[i].data + pieces[i].size);
        Write(joined.data(), static_cast<uint32_t>(joined.size()));
      }
      first = end;
      waiting = 0;
    };
    for (size_t i = 0; i < pieces.size(); ++i) {
      const size_t size = pieces[i].size;
      if (size >= kPieceSize) {
        write_waiting(i);
        Write(pieces[i].data, static_cast<uint32_t>(size));
        first = i + 1;
        continue;
      }
      if (waiting + size > kPieceSize) write_waiting(i);
      waiting += size;
    }
    write_waiting(pieces.size());
  }

  void Seek(uint64_t position) override { MoveTo(position); }

  uint64_t Length() override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_, &size)) Fail();
    return static_cast<uint64_t>(size.QuadPart);
  }

  // Leaves the position where it was, as the other hosts do.
  void SetLength(uint64_t length) override {
    LARGE_INTEGER zero{}, here;
    if (!SetFilePointerEx(handle_, zero, &here, FILE_CURRENT)) Fail();
    MoveTo(length);
    if (!SetEndOfFile(handle_)) Fail();
    MoveTo(static_cast<uint64_t>(here.QuadPart));
  }

  void Flush() override {
    if (!FlushFileBuffers(handle_)) Fail();
  }

  void Close() override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (handle != INVALID_HANDLE_VALUE && !CloseHandle(handle)) Fail();
  }

 private:
  void MoveTo(uint64_t position) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(position);
    if (!SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) Fail();
  }

  [[noreturn]] void Fail() { throw FileError(FileErrorKindOf(GetLastError()), Utf16(full_path_)); }

  HANDLE handle_;
  std::wstring full_path_;
};

// A device or a pipe under a file's name ("NUL", a pipe Wine shows for a
// Unix one) is not a file to patch.
HANDLE OpenDiskFile(const std::wstring& path, DWORD access) {
  HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    SetLastError(ERROR_BAD_FILE_TYPE);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

// The files the installer creates and deletes are its backups, its own to
// change: a read-only mark a copy or a player put on one is taken off. The
// game's archives keep theirs, and the player is told.
void ClearReadOnly(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
      !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

// Why the last open of path failed. Windows denies access to a folder
// opened as a file, and to a file marked read-only; the player is told
// which it is, not that rights are missing.
FileErrorKind OpenFailure(const std::wstring& path) {
  const DWORD error = GetLastError();
  if (error == ERROR_ACCESS_DENIED) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return FileErrorKind::NotAFile;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      return FileErrorKind::ReadOnlyFile;
  }
  return FileErrorKindOf(error);
}

template <typename Mode>
Opened<Mode> OpenExisting(const std::wstring& path, DWORD access) {
  std::wstring full_path = FullPathOf(path);
  if (!WithinPathLimit(path, full_path)) return FileErrorKind::BadPath;
  HANDLE handle = OpenDiskFile(path, access);
  if (handle == INVALID_HANDLE_VALUE) return OpenFailure(path);
  return std::make_unique<Win32File>(handle, std::move(full_path));
}

// The path the host resolves an open object to, links followed; empty
// when it cannot say.
std::wstring FinalPathOf(const std::wstring& path) {
  HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  std::wstring final_path(32768, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, final_path.data(),
                                           static_cast<DWORD>(final_path.size()), 0);
  CloseHandle(handle);
  final_path.resize(length < final_path.size() ? length : 0);
  return final_path;
}

// True when a link stands at path: what it leads to is then not the name
// in the folder that holds it. Windows marks a link as a reparse point;
// Wine shows a Unix one as a plain file, but resolves it all the same.
bool IsLink(const std::wstring& path) {
  const std::wstring file = FinalPathOf(path);
  const size_t slash = path.find_last_of(L"\\/");
  if (file.empty() || slash == std::wstring::npos) return false;
  std::wstring folder = FinalPathOf(path.substr(0, slash + 1));
  if (folder.empty()) return false;
  while (folder.back() == L'\\') folder.pop_back();
  const std::wstring named = folder + L"\\" + path.substr(slash + 1);
  return CompareStringOrdinal(file.c_str(), -1, named.c_str(), -1, TRUE) != CSTR_EQUAL;
}

// A name made or removed is on the disk only once its folder is flushed,
// on file systems that keep names that way: the backup an install relies
// on must not vanish in a power cut, and the one a remove has used up must
// not come back. A folder that does not open so (another program holds
// it, the user may not list it) or that its file system does not flush
// stands as the file system keeps it, the file's own flush still to come;
// a flush that the disk fails is an error: its code, 0 otherwise.
DWORD FlushFolderOf(const std::wstring& full_path) {
  size_t slash = full_path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return 0;
  // A drive's root keeps its backslash: "C:" alone is the drive's current folder.
  if (slash == 2 && full_path[1] == L':') ++slash;
  HANDLE folder = CreateFileW(full_path.substr(0, slash).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return 0;
  const DWORD error = FlushFileBuffers(folder) ? 0 : GetLastError();
  CloseHandle(folder);
  return error != 0 && DiskFailed(FileErrorKindOf(error)) ? error : 0;
}

bool AnyEntryFound(const std::wstring& pattern) {
  if (!WithinPathLimit(pattern, FullPathOf(pattern))) return false;
  // A plain name that the system says is not there, nor its folder, is in
  // no listing either. Asking costs a fraction of a search, which under
  // Wine reads the folder; any other answer is left to the search.
  if (pattern.find_first_of(L"*?<>\"") == std::wstring::npos &&
      GetFileAttributesW(pattern.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
  }
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

// Whether the folder that holds path can be searched: one this user may
// not list refuses the search; one that is not there is no refusal.
bool FolderListable(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? L"." : path.substr(0, slash);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    return true;
  }
  return GetLastError() != ERROR_ACCESS_DENIED;
}

// The running file's name without its extension, as it is named now.
std::wstring Caption() {
  std::wstring module(32768, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
  module.resize(length);
  size_t slash = module.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? module : module.substr(slash + 1);
  size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace

Win32Platform::~Win32Platform() {
  if (instance_lock_) CloseHandle(instance_lock_);
}

bool Win32Platform::FileExists(const std::string& path) { return AnyEntryFound(HostPath(path)); }

bool Win32Platform::FileExists(const std::u16string& host_path) {
  return AnyEntryFound(Wide(host_path));
}

bool Win32Platform::Listable(const std::string& path) { return FolderListable(HostPath(path)); }

bool Win32Platform::Listable(const std::u16string& host_path) { return FolderListable(Wide(host_path)); }

Opened<InFile> Win32Platform::OpenSharedRead(const std::string& path) {
  return OpenExisting<InFile>(HostPath(path), GENERIC_READ);
}

Opened<InFile> Win32Platform::OpenSharedRead(const std::u16string& host_path) {
  return OpenExisting<InFile>(Wide(host_path), GENERIC_READ);
}

std::vector<std::u16string> Win32Platform::FolderNames(const std::u16string& host_folder, size_t most) {
  std::vector<std::u16string> names;
  std::wstring pattern = Wide(host_folder);
  while (!pattern.empty() && (pattern.back() == L'\\' || pattern.back() == L'/')) pattern.pop_back();
  pattern += L"\\*";
  if (!WithinPathLimit(pattern, FullPathOf(pattern))) return names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf16(name));
  } while (names.size() < most && FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

Opened<UpdateFile> Win32Platform::OpenSharedUpdate(const std::string& path) {
  return OpenExisting<UpdateFile>(HostPath(path), GENERIC_READ | GENERIC_WRITE);
}

std::unique_ptr<OutFile> Win32Platform::CreateForWriting(const std::string& path_1251) {
  std::wstring path = HostPath(path_1251);
  std::wstring full_path = FullPathOf(path);
  if (!WithinPathLimit(path, full_path)) throw FileError(FileErrorKind::BadPath, Utf16(full_path));
  if (IsLink(full_path)) throw FileError(FileErrorKind::Link, Utf16(full_path));
  ClearReadOnly(path);
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw FileError(OpenFailure(path), Utf16(full_path));
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    throw FileError(FileErrorKind::NotAFile, Utf16(full_path));
  }
  // A file it cannot make whole it takes back.
  if (const DWORD error = FlushFolderOf(full_path)) {
    CloseHandle(handle);
    DeleteFileW(path.c_str());
    throw FileError(FileErrorKindOf(error), Utf16(full_path));
  }
  try {
    return std::make_unique<Win32File>(handle, std::move(full_path));
  } catch (...) {
    // Memory that ran out: the handle, opened unshared, would keep the
    // caller from deleting the file, as it does after a failure that is
    // no file error.
    CloseHandle(handle);
    throw;
  }
}

// Wine deletes what a Unix link points at, not the link, so a link is left
// where it stands.
void Win32Platform::DeleteFile(const std::string& path_1251) {
  std::wstring path = HostPath(path_1251);
  const std::wstring full_path = FullPathOf(path);
  if (IsLink(full_path)) return;
  ClearReadOnly(path);
  if (DeleteFileW(path.c_str())) FlushFolderOf(full_path);
}

// Windows keeps the current directory, with the backslash it closes with,
// within MAX_PATH; Wine enters longer ones, where every path of the game
// folder would then be past the limit the host holds its files to.
// A drive's letter and colon alone ("D:", the folder of a file picked in
// its root) name the folder current on that drive; the game executable
// looked for as "D:" + "\VelmoriaSkyforge.exe" is in its root, which is
// therefore the one entered.
bool Win32Platform::SetCurrentDirectory(const std::u16string& host_folder) {
  std::wstring folder = Wide(host_folder);
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
  std::wstring full_path = FullPathOf(folder);
  if (full_path.empty() || full_path.back() != L'\\') full_path += L'\\';
  if (full_path.size() >= MAX_PATH) return false;
  return SetCurrentDirectoryW(folder.c_str()) != 0;
}

namespace {

// The resource section is part of the image, whose pages Windows reads in
// from the executable and may drop again: VirtualUnlock, on pages that
// were never locked, takes them out of the working set (it says so by
// failing with ERROR_NOT_LOCKED), and a later read brings them back from
// the file. Wine may leave them where they are.
void LetGoImagePages(const uint8_t* data, size_t size) {
  VirtualUnlock(const_cast<uint8_t*>(data), size);
}

}  // namespace

std::optional<ByteView> Win32Platform::EmbeddedData(int number) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(number), L"DATA");
  if (!found) return std::nullopt;
  HGLOBAL loaded = LoadResource(nullptr, found);
  if (!loaded) return std::nullopt;
  const void* bytes = LockResource(loaded);
  if (!bytes) return std::nullopt;
  return ByteView{static_cast<const uint8_t*>(bytes), SizeofResource(nullptr, found), LetGoImagePages};
}

// Converted here rather than through the ANSI code page, so the Russian
// texts read right on a Windows set up for another language.
void Win32Platform::Message(std::string_view text_1251) {
  Show(cp1251::ToUtf16(text_1251), MB_OK | MB_ICONEXCLAMATION);
}

void Win32Platform::ShowFileError(const FileError& error) {
  Show(error.Message(), MB_OK | MB_ICONSTOP);
}

void Win32Platform::ShowFailure(std::string_view text_1251) {
  Show(cp1251::ToUtf16(text_1251), MB_OK | MB_ICONSTOP);
}

bool Win32Platform::OfferRetry(std::string_view text_1251) {
  return Show(cp1251::ToUtf16(text_1251), MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDRETRY;
}

bool Win32Platform::Ask(std::string_view text_1251) {
  return Show(cp1251::ToUtf16(text_1251), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

int Win32Platform::Show(std::u16string_view text, UINT style) {
  return ShowMessageBox(message_owner_, Wide(text), Caption(), style);
}

void Win32Platform::ReleaseSingleInstanceLock() {
  if (instance_lock_) CloseHandle(instance_lock_);
  instance_lock_ = nullptr;
}

bool Win32Platform::AcquireSingleInstanceLock(const std::string& name_1251) {
  SetLastError(0);
  HANDLE lock = CreateMutexW(nullptr, FALSE, HostPath(name_1251).c_str());
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    if (lock) CloseHandle(lock);
    return false;
  }
  // Held as long as this object, which in the product is the whole run.
  instance_lock_ = lock;
  return true;
}

// The range lock and the handle it lives on, released together.
class Win32Platform::FileRangeLock {
 public:
  explicit FileRangeLock(HANDLE handle) : handle_(handle) {}
  FileRangeLock(const FileRangeLock&) = delete;
  FileRangeLock& operator=(const FileRangeLock&) = delete;
  ~FileRangeLock() {
    OVERLAPPED at = LockPlace();
    UnlockFileEx(handle_, 0, 1, 0, &at);
    CloseHandle(handle_);
  }

  static OVERLAPPED LockPlace() {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(kFolderLockOffset);
    at.OffsetHigh = static_cast<DWORD>(kFolderLockOffset >> 32);
    return at;
  }

  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_;
};

namespace {

// Volume serial number and file index: a file whatever its name.
using FileId = std::tuple<DWORD, DWORD, DWORD>;

// Which file the handle is open on; nothing when the host cannot say, and
// then its error is the last one.
std::optional<FileId> FileIdOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

}  // namespace

FolderLock Win32Platform::LockGameFolder(const std::string& path_1251) {
  std::wstring path = HostPath(path_1251);
  if (!WithinPathLimit(path, FullPathOf(path))) return FolderLock::State::NothingToHold;
  HANDLE handle = OpenDiskFile(path, GENERIC_READ | GENERIC_WRITE);
  if (handle == INVALID_HANDLE_VALUE) return FolderLock::State::NothingToHold;
  // Which file it is, is asked only while this program holds a lock: the
  // volume's serial number costs Wine a call to its mount manager.
  std::optional<FileId> id;
  std::optional<DWORD> unknown;  // the host's error when it could not say
  std::optional<FolderLock> again = folder_locks_.Again([&](const FileRangeLock& held) {
    if (!id && !unknown) {
      id = FileIdOf(handle);
      if (!id) unknown = GetLastError();
    }
    return id && FileIdOf(held.handle()) == id;
  });
  if (again || unknown) {
    CloseHandle(handle);
    if (again) return std::move(*again);
    return {FolderLock::State::Refused, int(*unknown)};
  }
  OVERLAPPED at = FileRangeLock::LockPlace();
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (error == ERROR_LOCK_VIOLATION) return FolderLock::State::HeldElsewhere;
    return {FolderLock::State::Refused, int(error)};
  }
  return folder_locks_.Hold(std::make_shared<FileRangeLock>(handle));
}

bool Win32Platform::PrepareWindowing() {
  if (!LoadLibraryW(L"Riched32.dll")) return false;
  INITCOMMONCONTROLSEX controls;
  controls.dwSize = sizeof controls;
  // Every group of common controls, so that any dialog of this program may
  // hold them; the push buttons and the static line come with the library
  // itself, which the manifest names.
  controls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
  return true;
}

namespace {

using RmStartSessionCall = DWORD(WINAPI*)(DWORD*, DWORD, WCHAR*);
using RmRegisterResourcesCall = DWORD(WINAPI*)(DWORD, UINT, LPCWSTR*, UINT, RM_UNIQUE_PROCESS*, UINT, LPCWSTR*);
using RmGetListCall = DWORD(WINAPI*)(DWORD, UINT*, UINT*, RM_PROCESS_INFO*, LPDWORD);
using RmEndSessionCall = DWORD(WINAPI*)(DWORD);

// The programs that the Restart Manager knows to have one of the files in
// use, by process: a name as the program gives it (its product name, or
// its file's). Nothing where the system has no Restart Manager (it came
// with Vista), or it fails.
std::map<DWORD, std::wstring> RestartManagerUsers(const std::vector<std::wstring>& full_paths) {
  std::map<DWORD, std::wstring> users;
  const Library library(L"rstrtmgr.dll");
  const auto start = library.Find<RmStartSessionCall>("RmStartSession");
  const auto add = library.Find<RmRegisterResourcesCall>("RmRegisterResources");
  const auto list = library.Find<RmGetListCall>("RmGetList");
  const auto end = library.Find<RmEndSessionCall>("RmEndSession");
  DWORD session = 0;
  WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
  if (start && add && list && end && start(&session, 0, key) == ERROR_SUCCESS) {
    std::vector<LPCWSTR> files;
    for (const std::wstring& path : full_paths) files.push_back(path.c_str());
    if (add(session, UINT(files.size()), files.data(), 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
      std::vector<RM_PROCESS_INFO> found;
      UINT needed = 0, count = 0;
      DWORD reasons = 0;
      // The list may grow between the calls; a few tries are enough.
      DWORD result = ERROR_MORE_DATA;
      for (int tries = 0; result == ERROR_MORE_DATA && tries < 4; ++tries) {
        found.resize(needed);
        count = needed;
        result = list(session, &needed, &count, found.data(), &reasons);
      }
      if (result == ERROR_SUCCESS)
        for (UINT i = 0; i < count && i < found.size(); ++i)
          users.emplace(found[i].Process.dwProcessId, found[i].strAppName);
    }
    end(session);
  }
  return users;
}

// Every process by its file's name, from the system's list in one call;
// nothing when the list cannot be had. The Toolhelp snapshot reads the
// same list, but under Wine it copies it into a file mapping that each
// step of the walk maps again: three times the cost of the list alone, at
// the start of every install and remove.
std::vector<std::pair<DWORD, std::wstring>> RunningPrograms() {
  constexpr NTSTATUS kTooSmall = static_cast<NTSTATUS>(0xC0000004);  // STATUS_INFO_LENGTH_MISMATCH
  std::vector<std::pair<DWORD, std::wstring>> programs;
  // Enough for a prefix under Wine and for most of Windows at the first
  // call; the list may grow between the calls, so a few tries are enough.
  ULONG size = 256 * 1024;
  for (int tries = 0; tries < 4; ++tries) {
    // Not cleared first: the system writes what it reports.
    std::unique_ptr<uint8_t[]> list(new uint8_t[size]);
    ULONG needed = 0;
    const NTSTATUS status = NtQuerySystemInformation(SystemProcessInformation, list.get(), size, &needed);
    if (status == kTooSmall) {
      size = std::max(needed, size) + 64 * 1024;
      continue;
    }
    if (!NT_SUCCESS(status)) return programs;
    for (ULONG at = 0; at + sizeof(SYSTEM_PROCESS_INFORMATION) <= size;) {
      const auto* process = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(list.get() + at);
      // The first entry, the system's idle process, has no name.
      if (process->ImageName.Buffer)
        programs.emplace_back(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(process->UniqueProcessId)),
                              std::wstring(process->ImageName.Buffer, process->ImageName.Length / sizeof(WCHAR)));
      if (process->NextEntryOffset == 0) break;
      at += process->NextEntryOffset;
    }
    return programs;
  }
  return programs;
}

}  // namespace

std::vector<std::string> Win32Platform::ProgramsUsingGame(std::string_view game_executable,
                                                           const std::vector<std::string>& paths) {
  std::vector<std::wstring> full_paths;
  for (const std::string& path : paths) full_paths.push_back(FullPathOf(HostPath(path)));
  // Wine's Restart Manager answers every question with an empty list, and
  // loading it costs the start of every install and remove there.
  std::map<DWORD, std::wstring> users;
  if (!RunsUnderWine()) users = RestartManagerUsers(full_paths);
  // The game seen by its process: under Wine, where the Restart Manager
  // knows nothing, that is the game of the same prefix, as Proton runs it.
  const std::wstring game = HostPath(std::string(game_executable));
  for (const auto& [id, name] : RunningPrograms())
    if (CompareStringOrdinal(name.c_str(), -1, game.c_str(), -1, TRUE) == CSTR_EQUAL) users.emplace(id, name);
  // This program has the archives open itself while it asks.
  users.erase(GetCurrentProcessId());
  std::vector<std::string> names;
  for (const auto& [id, name] : users) {
    const std::string shown = cp1251::FromUtf16(Utf16(name));
    if (std::find(names.begin(), names.end(), shown) == names.end()) names.push_back(shown);
  }
  return names;
}
