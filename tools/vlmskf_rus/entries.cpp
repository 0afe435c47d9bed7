/*
 * Lets a translator look inside the game's archives: one command prints the entries as
 * tab-separated lines, the other copies the stored bytes of one entry into a file. Both count
 * their arguments first and then enter the game folder, since the archive paths they build are
 * relative to it. Typed paths and names become code page 1251 with backslashes for the lookup, and
 * go back to UTF-8 for printing. The work runs inside RunReported; a flag set there carries out
 * the failures that end the work without making RunReported return false.
 */
#include "entries.h"

#include <filesystem>
#include <iostream>
#include <system_error>

#include "backup_file.h"
#include "catalogue.h"
#include "closing_message.h"
#include "commands.h"
#include "cp1251.h"
#include "entries_texts.h"
#include "output_file.h"
#include "pack_archive.h"
#include "posix_platform.h"
#include "report_failures.h"
#include "startup.h"

namespace commands {

namespace {

std::string U8(std::string_view text_1251) { return cp1251::ToUtf8(text_1251); }

// A path or a name as typed: UTF-8, with either slash.
std::string Typed(const std::string& utf8) {
  // The slashes are turned after the conversion, when each character is one byte, so
  // "data/GAME00000.pac" becomes "data\GAME00000.pac".
  std::string text = cp1251::FromUtf16(cp1251::Utf8ToUtf16(utf8));
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

std::string ArchivePath(const std::string& typed) {
  std::string path = Typed(typed);
  // "data/GAME00000.pac" and "./data/GAME00000.pac" both end as ".\data\GAME00000.pac"; the prefix
  // is not doubled.
  return path.rfind(".\\", 0) == 0 ? path : ".\\" + path;
}

// The archive is named in messages by its path, which a translator typed.
bool OpenArchive(Platform& platform, const std::string& path, PackArchive& archive) {
  return archive.Open(platform, path, LinuxPath(path));
}

void List(std::ostream& out, const PackArchive& archive) {
  out << "# " << U8(archive.name) << U8(entries_texts::kEntryCount) << archive.entry_count << "\n"
      << U8(entries_texts::kLegend);
  // Each entry gives a "#" line with its size, then number, name and source parted by tabs: entry
  // 3 named "a\b.txt" gives 3, a\b.txt and files/a/b.txt. Only the source has its slashes turned;
  // the name stays as the archive spells it.
  for (uint32_t i = 0; i < archive.entry_count; ++i) {
    const PackEntry e = archive.entry(i);
    const std::string name = U8(e.name());
    std::string source = "files/" + name;
    for (char& c : source)
      if (c == '\\') c = '/';
    out << "# " << i << U8(entries_texts::kBytes) << e.size_b()
        << U8(e.compressed() != 0 ? entries_texts::kCompressed.view() : entries_texts::kStored.view())
        << "\n"
        << i << "\t" << name << "\t" << source << "\n";
  }
}

}  // namespace

ExitCode Entries(Platform& platform, const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() != 1 && args.size() != 2) {
    platform.Message(entries_texts::kEntriesUsage);
    return ExitCode::UsageError;
  }
  if (!EnterGame(platform, cp1251::PathToUtf16(args[0]))) return ExitCode::WrongPath;
  std::vector<std::string> paths;
  if (args.size() == 2) {
    paths.push_back(ArchivePath(args[1]));
  } else {
    // Without an archive named, those of the catalogue that are there are listed; an absent one is
    // passed over and is no failure.
    for (const catalogue::RemoveTarget& t : catalogue::kRemoveOrder)
      if (platform.FileExists(t.path)) paths.push_back(t.path);
  }
  bool listed = true;
  if (!RunReported(platform, [&] {
        for (size_t i = 0; i < paths.size(); ++i) {
          PackArchive archive;
          if (!OpenArchive(platform, paths[i], archive)) {
            // The remaining archives are still listed, but the exit status will be Failed.
            listed = false;
            continue;
          }
          if (i > 0) out << "\n";
          List(out, archive);
        }
      }))
    return ExitCode::Failed;
  return listed ? ExitCode::Done : ExitCode::Failed;
}

ExitCode Extract(Platform& platform, const std::vector<std::string>& words) {
  std::vector<std::string> args;
  bool replace = false;
  for (const std::string& word : words) {
    // The option may stand anywhere among the words; the other four keep their order: game folder,
    // archive, entry name, OUT.
    if (word == "--replace") replace = true;
    else args.push_back(word);
  }
  if (args.size() != 4) {
    platform.Message(entries_texts::kExtractUsage);
    return ExitCode::UsageError;
  }
  // OUT is where the command was started, not in the game folder.
  std::error_code ec;
  // Must come before EnterGame, which changes the current directory: "a.txt" typed in /tmp has to
  // stay /tmp/a.txt.
  const std::string output = std::filesystem::absolute(args[3], ec).string();
  if (!EnterGame(platform, cp1251::PathToUtf16(args[0]))) return ExitCode::WrongPath;
  const std::string path = ArchivePath(args[1]);
  const std::string name = Typed(args[2]);
  const std::string shown_output = cp1251::Shown(output);
  const auto say = [&](std::string_view before_1251, std::string_view after_1251) {
    std::cerr << U8(before_1251) << shown_output << U8(after_1251) << std::endl;
  };

  // Stays false on every early return below, so each of them ends in Failed.
  bool written = false;
  if (!RunReported(platform, [&] {
        PackArchive archive;
        if (!OpenArchive(platform, path, archive)) return;
        const uint32_t number = archive.FindByName(name);
        if (number == PackArchive::kNotFound) {
          platform.Message(entries_texts::kNoSuchEntryPrefix.str() + archive.name +
                           std::string(entries_texts::kNoSuchEntryMiddle) + name +
                           std::string(entries_texts::kNoSuchEntrySuffix));
          return;
        }
        const PackEntry e = archive.entry(number);
        // Offsets count from the end of the header. The sum is taken in 64 bits: a header of 0x20
        // and an offset of 0xFFFFFFF0 would wrap to 0x10 in 32.
        const uint64_t begin = uint64_t(archive.header_size) + e.offset();
        // An entry that ends exactly at the end of the file passes: begin 100 and size 50 fit a
        // length of 150, not 149.
        if (begin + e.size_b() > archive.file_length) {
          platform.Message(entries_texts::kPastTheEndPrefix.str() + name +
                           std::string(entries_texts::kPastTheEndMiddle) + archive.name +
                           std::string(entries_texts::kPastTheEndSuffix));
          return;
        }
        std::unique_ptr<InFile> file = platform.OpenSharedRead(path);
        if (!file) {
          Tell(platform, {Finding::What::CannotOpenForReading, archive.name});
          return;
        }
        // The game's archives and their backups, by whatever path OUT
        // names them, are never written over.
        std::vector<OutputFile::Identity> kept;
        const auto keep = [&](const std::string& path_1251) {
          for (const std::string& p : {path_1251, path_1251 + kBackupSuffix})
            if (const auto identity = OutputFile::IdentityOf(PosixPlatform::HostPathOnDisk(p)))
              kept.push_back(*identity);
        };
        for (const catalogue::RemoveTarget& t : catalogue::kRemoveOrder) keep(t.path);
        // The archive read may be one the catalogue does not list, so it is added by itself; a
        // duplicate does no harm.
        keep(path);
        OutputFile out(output, replace, kept);
        switch (out.refusal()) {
          case OutputFile::Refusal::None: break;
          case OutputFile::Refusal::Link: return say({}, entries_texts::kOutputLink);
          case OutputFile::Refusal::NotAFile: return say({}, entries_texts::kOutputNotAFile);
          case OutputFile::Refusal::Exists: return say(entries_texts::kOutputExists, entries_texts::kOutputExistsEnd);
          case OutputFile::Refusal::Kept: return say({}, entries_texts::kOutputKept);
          case OutputFile::Refusal::CannotCreate:
            return say(entries_texts::kCannotWritePrefix, entries_texts::kCannotWriteSuffix);
        }
        file->Seek(begin);
        std::vector<char> buffer(kPieceSize);
        uint32_t left = e.size_b();
        while (left > 0) {
          // A short read is fine, as left falls by what really came. An entry of size 0 skips the
          // loop and is committed as an empty file.
          const uint32_t n = file->Read(buffer.data(), std::min<uint32_t>(left, buffer.size()));
          if (n == 0) {
            // The archive was cut meanwhile; OUT stays as it was.
            platform.Message(entries_texts::kCutMeanwhilePrefix.str() + archive.name +
                             std::string(entries_texts::kCutMeanwhileMiddle) + name +
                             std::string(entries_texts::kCutMeanwhileEnd));
            return say(entries_texts::kNothingWritten, entries_texts::kNothingWrittenEnd);
          }
          if (!out.Write(buffer.data(), n))
            return say(entries_texts::kCannotWritePrefix, entries_texts::kCannotWriteSuffix);
          left -= n;
        }
        // Reached only once the whole entry is written. Exists is asked about again because the
        // commit itself can be refused for it.
        if (!out.Commit()) {
          if (out.refusal() == OutputFile::Refusal::Exists)
            return say(entries_texts::kOutputExists, entries_texts::kOutputExistsEnd);
          return say(entries_texts::kCannotWritePrefix, entries_texts::kCannotWriteSuffix);
        }
        // A compressed entry is written as stored, not unpacked; the note says so, and the command
        // still succeeds.
        if (e.compressed() != 0)
          say(entries_texts::kCompressedPrefix.str() + name + std::string(entries_texts::kCompressedMiddle),
              entries_texts::kCompressedSuffix);
        written = true;
      }))
    return ExitCode::Failed;
  return written ? ExitCode::Done : ExitCode::Failed;
}

}  // namespace commands
