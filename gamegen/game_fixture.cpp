/*
 * Lays out archives and replacement sets byte by byte in memory and keeps them as files below one
 * host folder. The entry lists start as numbered fillers and get particular names at fixed
 * positions; MakeArchive turns such a list into bytes, and AddGame stores the results through
 * GameFolder::Write. Write, Read, Exists and Remove all pass their path through HostPath, so the
 * game's own spelling of paths works on the host. The flag temporary_, set by the constructor
 * used, decides whether the destructor deletes the folder.
 */
#include "game_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "cp1251.h"
#include "le.h"

namespace fixture {

namespace {

void Put(Bytes& out, size_t at, uint32_t v) { StoreLE32(out.data() + at, v); }

// Grows the buffer first and only then takes the pointer, as resizing may move the bytes.
void Append32(Bytes& out, uint32_t v) {
  out.resize(out.size() + 4);
  StoreLE32(out.data() + out.size() - 4, v);
}

// A name must be shorter than its field: the callers hand over zero-filled bytes, so at least one
// zero is left to end it.
void PutName(Bytes& out, size_t at, const std::string& name) {
  if (name.size() >= kNameSize) throw std::invalid_argument("entry name too long: " + name);
  for (size_t i = 0; i < name.size(); ++i) out[at + i] = static_cast<uint8_t>(name[i]);
}

// Repeats the label to fill the size: "abc" and 5 give "abcab". The label must not be empty, as
// its length is the divisor.
Bytes Content(const std::string& label, size_t size) {
  Bytes out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(label[i % label.size()]);
  return out;
}

std::vector<Entry> Numbered(uint32_t count, const std::string& prefix) {
  std::vector<Entry> entries;
  for (uint32_t i = 0; i < count; ++i) {
    std::string name = prefix + std::to_string(i);
    // Sizes run from 16 to 38 bytes and then start over (entry 22 has 38, entry 23 has 16), so
    // neighbours differ in length.
    entries.push_back({name, Content("orig:" + name + ";", 16 + i % 23)});
  }
  return entries;
}

}  // namespace

// The layout is the head, one record per entry, then the data in the same order without gaps.
// Offsets count from the start of the data: sizes 16, 17 and 18 give offsets 0, 16 and 33.
Bytes MakeArchive(const std::vector<Entry>& entries, uint8_t seed) {
  const uint32_t n = static_cast<uint32_t>(entries.size());
  const uint32_t header_size = kArchiveHeadSize + kEntryRecordSize * n;
  Bytes out(header_size);
  for (uint32_t i = 0; i < kCountAt; ++i) out[i] = static_cast<uint8_t>(0xC0 + i + seed);
  Put(out, kCountAt, n);
  Put(out, kCountAt + 4, 0x0B0B0000u + seed);
  uint32_t offset = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const size_t r = RecordPos(i);
    const Entry& e = entries[i];
    // Ties the field to both archive and entry: seed 2 and entry 3 give 0xA5020003.
    Put(out, r, 0xA5000000u | (uint32_t(seed) << 16) | i);
    Put(out, r + kRecordNum, i);
    PutName(out, r + kRecordName, e.name);
    // Differs from the true size by 7, so code that takes one size field for the other is noticed.
    Put(out, r + kRecordSizeA, static_cast<uint32_t>(e.data.size()) + 7);
    Put(out, r + kRecordSizeB, static_cast<uint32_t>(e.data.size()));
    Put(out, r + kRecordCompressed, e.compressed);
    Put(out, r + kRecordOffset, offset);
    offset += static_cast<uint32_t>(e.data.size());
  }
  for (const Entry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
  return out;
}

// Records follow each other unpadded, each with a fixed name field and its own data size, so a
// reader must walk them in order. An empty list gives just four zero bytes.
Bytes MakeSet(const std::vector<Replacement>& replacements) {
  Bytes out;
  Append32(out, static_cast<uint32_t>(replacements.size()));
  for (const Replacement& r : replacements) {
    Append32(out, r.target);
    size_t at = out.size();
    out.resize(at + kNameSize);
    PutName(out, at, r.name);
    Append32(out, static_cast<uint32_t>(r.data.size()));
    out.insert(out.end(), r.data.begin(), r.data.end());
  }
  return out;
}

std::string ScriptName(int number) {
  char name[64];
  std::snprintf(name, sizeof name, "event\\script\\%04d\\main.cl3", number);
  return name;
}

std::vector<Entry> GameDataEntries() {
  std::vector<Entry> entries = Numbered(520, "event\\misc\\file");
  // Scripts 1 to 193 take entries 304 to 496. Only the name changes; the data still carries the
  // label of the numbered name.
  for (int i = 0; i < 193; ++i) entries[304 + i].name = ScriptName(i + 1);
  return entries;
}

std::vector<Entry> SystemDataEntries() {
  std::vector<Entry> entries = Numbered(400, "system\\file");
  entries[166].name = "database\\strevent.gstr";
  entries[390].name = "window\\font\\advfont.ffu";
  entries[391].name = "window\\font\\msgfont.ffu";
  entries[392].name = "window\\font\\sysfont.ffu";
  return entries;
}

std::vector<Entry> Dlc6Entries() {
  std::vector<Entry> entries = Numbered(12, "dlc\\file");
  entries[7].name = ScriptName(5001);
  entries[8].name = ScriptName(5002);
  return entries;
}

GameFolder::GameFolder() : temporary_(true) {
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = base / ("game-" + std::to_string(random()));
    // Returns false when the folder exists already, so another run's folder is never adopted and
    // later deleted; a new number is drawn instead.
    if (std::filesystem::create_directory(candidate)) {
      root_ = candidate.generic_string();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder in " + base.string());
}

GameFolder::GameFolder(std::string root) : root_(std::move(root)), temporary_(false) {
  std::filesystem::create_directories(root_);
}

GameFolder::~GameFolder() {
  if (temporary_) {
    // The error_code overload keeps a failed deletion from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
}

std::string GameFolder::HostPath(const std::string& path) const {
  std::string host = cp1251::ToUtf8(path);
  for (char& c : host)
    if (c == '\\') c = '/';
  // Must follow the slash swap, as the paths arrive starting with ".\": ".\data\GAME00000.pac"
  // ends up as root_ + "/data/GAME00000.pac".
  if (host.rfind("./", 0) == 0) host.erase(0, 2);
  return root_ + "/" + host;
}

void GameFolder::Write(const std::string& path, const Bytes& bytes) const {
  std::filesystem::path host = HostPath(path);
  std::filesystem::create_directories(host.parent_path());
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + host.string());
}

Bytes ReadHostFile(const std::string& host_path) {
  // Opened at the end, so that tellg gives the size; the seek back to 0 must come before the read.
  std::ifstream in(host_path, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("cannot read " + host_path);
  Bytes bytes(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

Bytes GameFolder::Read(const std::string& path) const { return ReadHostFile(HostPath(path)); }

bool GameFolder::Exists(const std::string& path) const {
  return std::filesystem::exists(HostPath(path));
}

void GameFolder::Remove(const std::string& path) const {
  std::error_code ignored;
  // Deletes a whole folder as well as a file, and a path that is not there is no error.
  std::filesystem::remove_all(HostPath(path), ignored);
}

void GameFolder::AddGame(bool with_dlc6) const {
  Write(kExecutable, Content("MZ placeholder game executable;", 64));
  // Each archive gets its own seed, so their filler bytes differ and a mix-up between archives
  // shows.
  Write(kGameData, MakeArchive(GameDataEntries(), 1));
  Write(kSystemData, MakeArchive(SystemDataEntries(), 2));
  if (with_dlc6) Write(kDlc6, MakeArchive(Dlc6Entries(), 6));
}

}  // namespace fixture
