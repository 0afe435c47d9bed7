// Patches a game folder the way repacking tools do: every archive the
// install touches is written anew in full, its table pointing at the new
// entries appended after the old data, and then put in place of the old
// one. The result is byte for byte the archive our install leaves; the
// benchmark measures what getting there by a full copy costs.
//
//   full_copy GAME_FOLDER SETS_DIR
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "catalogue.h"
#include "cp1251.h"
#include "enter_folder.h"
#include "game_fixture.h"
#include "pack_archive.h"
#include "patch_set.h"
#include "posix_platform.h"

namespace {

void PointAtNewData(PackArchive& archive, const PatchSet& set) {
  uint32_t next = static_cast<uint32_t>(archive.file_length - archive.header_size);
  for (const PatchEntry& p : set.entries) {
    if (p.target == -1) continue;
    archive.PointAt(static_cast<uint32_t>(p.target), p.length, next);
    next += p.length;
  }
}

bool Rewrite(Platform& platform, const catalogue::InstallTarget& target) {
  PackArchive archive;
  PatchSet set;
  if (!archive.Open(platform, target.path, target.short_name) ||
      set.Load(platform, target.set_number, archive) != SetLoad::Loaded)
    return false;
  PointAtNewData(archive, set);

  const std::string fresh = std::string(target.path) + ".new";
  std::unique_ptr<InFile> in = platform.OpenSharedRead(target.path);
  std::unique_ptr<OutFile> out = platform.CreateForWriting(fresh);
  if (!in) return false;
  out->Write(archive.header.data(), archive.header_size);
  in->Seek(archive.header_size);
  std::vector<uint8_t> chunk(kPieceSize);
  while (uint32_t got = in->Read(chunk.data(), kPieceSize)) out->Write(chunk.data(), got);
  for (const PatchEntry& p : set.entries)
    if (p.target != -1) out->Write(p.data, p.length);
  out->Flush();
  out->Close();
  in->Close();
  std::filesystem::rename(PosixPlatform::HostPath(fresh), PosixPlatform::HostPath(target.path));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: full_copy GAME_FOLDER SETS_DIR\n");
    return 2;
  }
  std::map<int, fixture::Bytes> files;
  std::map<int, ByteView> sets;
  for (int number = 129; number <= 135; ++number) {
    files[number] = fixture::ReadHostFile(std::string(argv[2]) + "/set" + std::to_string(number) + ".bin");
    sets[number] = {files[number].data(), files[number].size()};
  }
  PosixPlatform platform(sets);
  if (EnterGameFolder(platform, cp1251::Utf8ToUtf16(argv[1])) != FolderEntry::Entered) {
    std::fprintf(stderr, "full_copy: %s is no game folder that can be entered\n", argv[1]);
    return 2;
  }
  try {
    if (!Rewrite(platform, catalogue::kGameData) || !Rewrite(platform, catalogue::kSystemData))
      return 1;
    if (platform.FileExists(std::string(catalogue::kDlc6.path)) && !Rewrite(platform, catalogue::kDlc6))
      return 1;
  } catch (const FileError& error) {
    platform.ShowFileError(error);
    return 1;
  }
  return 0;
}
