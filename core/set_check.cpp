/*
 * Tries each built-in set against its archive in the current directory: open, parse, resolve by
 * name, then record the differences. The first step that fails ends that check, leaving later
 * fields at their defaults. A separate pass reduces the checks to one verdict.
 */
#include "set_check.h"

#include "catalogue.h"
#include "pack_archive.h"
#include "patch_set.h"

namespace {

std::string NameOf(const EntryName& name) { return std::string(StoredName(name.data())); }

SetCheck Check(Platform& platform, const catalogue::InstallTarget& target, bool optional) {
  SetCheck check;
  check.set_number = target.set_number;
  check.archive_path = target.path;
  check.optional = optional;
  if (!platform.FileExists(check.archive_path)) {
    check.archive = SetCheck::Archive::Absent;
    return check;
  }

  PackArchive archive;
  if (!archive.Open(platform, target.path, target.short_name)) {
    check.archive = SetCheck::Archive::Unreadable;
    return check;
  }
  std::optional<ByteView> bytes = platform.EmbeddedData(target.set_number);
  PatchSet set;
  if (!bytes || !set.Parse(*bytes)) {
    check.set_readable = false;
    return check;
  }
  // Resolve overwrites targets in place, so the parsed numbers are copied first; it keeps the
  // order, so index i pairs both lists.
  const std::vector<PatchEntry> stored = set.entries;
  set.Resolve(archive);

  check.replacements = static_cast<uint32_t>(set.entries.size());
  // A stored target of 5 whose name is found at 9 goes into by_name as 5 and 9.
  for (uint32_t i = 0; i < set.entries.size(); ++i) {
    const PatchEntry& e = set.entries[i];
    if (e.target == -1)
      check.skipped.push_back({i, NameOf(e.name)});
    else if (e.target != stored[i].target)
      check.by_name.push_back({i, NameOf(e.name), static_cast<uint32_t>(stored[i].target),
                               static_cast<uint32_t>(e.target)});
  }
  check.appended = set.AppendedLength();
  // The sum is 64-bit, and a total exactly at the limit still passes.
  check.too_large = archive.file_length + check.appended > kMostArchiveLength;
  return check;
}

}  // namespace

std::vector<SetCheck> CheckSets(Platform& platform) {
  return {Check(platform, catalogue::kGameData, false), Check(platform, catalogue::kSystemData, false),
          Check(platform, catalogue::kDlc6, true)};
}

bool AllApplied(const std::vector<SetCheck>& checks) {
  // An absent optional archive passes because the other fields tested here still hold their
  // defaults.
  for (const SetCheck& c : checks)
    if ((c.archive == SetCheck::Archive::Absent && !c.optional) ||
        c.archive == SetCheck::Archive::Unreadable || !c.set_readable || !c.skipped.empty() ||
        c.too_large)
      return false;
  return true;
}
