/*
 * Makes uniquely named temporary folders that vanish with their object, and gives tests the odd
 * surroundings they need: paths translated between Windows and Unix form, folders of an exact path
 * length, a nearly full disk. Failures to set up a folder or open a file mostly throw, while the
 * path lookups report theirs as an empty string and the program start as false.
 */
#include "scratch.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace {

std::wstring TempFolder() {
  wchar_t temp[MAX_PATH];
  DWORD length = GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp, length);
}

}  // namespace

ScratchFolder::ScratchFolder() : ScratchFolder(TempFolder()) {}

ScratchFolder::ScratchFolder(const std::wstring& parent) {
  static unsigned counter = 0;
  const std::wstring separator = parent.empty() || parent.back() == L'\\' ? L"" : L"\\";
  // A name left over from an earlier process with the same id only moves the counter on; any other
  // error would repeat forever, so it throws.
  for (;;) {
    path_ = parent + separator + L"vlm-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter);
    if (CreateDirectoryW(path_.c_str(), nullptr)) return;
    if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot make a scratch folder");
  }
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, so a file still held open leaves the
  // folder behind.
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::narrow() const { return std::filesystem::path(path_).string(); }

std::wstring WindowsPathOf(const std::string& unix_path) {
  int size = MultiByteToWideChar(CP_UTF8, 0, unix_path.data(), static_cast<int>(unix_path.size()),
                                 nullptr, 0);
  std::wstring path(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, unix_path.data(), static_cast<int>(unix_path.size()), path.data(),
                      size);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  // Wine by default maps Z: to the Unix root, so the input must be absolute: /tmp/a becomes
  // Z:\tmp\a.
  return L"Z:" + path;
}

fixture::Bytes ReadBytes(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read a file");
  return fixture::Bytes(std::istreambuf_iterator<char>(in), {});
}

std::wstring MakeFolderOfLength(const std::wstring& parent, size_t length, bool spaced) {
  std::wstring path = parent + L"\\";
  if (length <= path.size()) throw std::runtime_error("the parent is already that long");
  std::wstring segment(99, L'd');
  if (spaced)
    for (size_t i = 9; i + 1 < segment.size(); i += 10) segment[i] = L' ';
  // Each round adds 99 characters and a backslash, leaving 1 to 100 for the last name. With 21
  // characters so far and a length of 250, the remainder goes 229, 129, 29.
  while (length - path.size() > 100) {
    path += segment;
    CreateDirectoryW(path.c_str(), nullptr);
    path += L'\\';
  }
  path += std::wstring(length - path.size(), L'e');
  if (!CreateDirectoryW(path.c_str(), nullptr)) throw std::runtime_error("cannot make a long folder");
  return path;
}

std::string UnixPathOf(const std::wstring& windows_path) {
  using UnixName = char* (*)(const wchar_t*);
  // Only Wine's kernel32 exports this function; elsewhere the result is empty.
  const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unix_name) return {};
  char* name = unix_name(windows_path.c_str());
  if (!name) return {};
  const std::string path = name;
  HeapFree(GetProcessHeap(), 0, name);
  return path;
}

// By value, because CreateProcessW may write into the command line. True means started, not
// finished.
bool StartUnixProgram(std::wstring command_line) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

std::wstring SmallDisk() {
  const char* disk = std::getenv("VLM_SMALL_DISK");
  return disk && *disk ? WindowsPathOf(disk) : L"";
}

void FillDisk(const std::wstring& folder, uint64_t spare) {
  const std::wstring path = folder + L"\\filler.bin";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot make the filler");
  const std::vector<char> block(64 * 1024, 'f');
  DWORD put = 0;
  // Writes until the disk refuses more, then cuts the file back by the spare bytes, or to nothing
  // if it is smaller than that.
  while (WriteFile(file, block.data(), static_cast<DWORD>(block.size()), &put, nullptr) && put > 0) {
  }
  LARGE_INTEGER size, end;
  GetFileSizeEx(file, &size);
  end.QuadPart = size.QuadPart > static_cast<LONGLONG>(spare) ? size.QuadPart - spare : 0;
  SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
  SetEndOfFile(file);
  CloseHandle(file);
}
