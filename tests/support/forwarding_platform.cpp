/*
 * Puts overridable hooks in front of another host. Each operation here first asks Fails, and a
 * true answer returns that operation's own form of failure without the inner host being called.
 * Otherwise the inner host does the work; a file it opens or creates is wrapped in a
 * ForwardingFile and handed to Watch, and Done is told of a successful open, a create or a delete.
 * The existence tests, listings, locks and the rest report nothing to Done.
 */
#include "forwarding_platform.h"

#include "cp1251.h"

// The caller's lambda fixes the path type and the mode, and runs only once Fails has let the
// operation through.
template <typename Mode, typename OpenInner>
Opened<Mode> ForwardingPlatform::Open(Operation operation, const std::string& subject, OpenInner open) {
  if (Fails(operation, subject)) return FailsInUse() ? FileErrorKind::SharingViolation : FileErrorKind::Generic;
  Opened<Mode> opened = open();
  // An open the inner host refuses keeps its own error kind, and neither Done nor Watch hears of
  // it.
  if (!opened) return opened;
  Done(operation, subject);
  return Watch(std::make_unique<ForwardingFile>(std::unique_ptr<Mode>(std::move(opened))), subject);
}

bool ForwardingPlatform::FileExists(const std::string& path) {
  if (Fails(Operation::Exists, path)) return false;
  return inner_.FileExists(path);
}

bool ForwardingPlatform::FileExists(const std::u16string& host_path) {
  if (Fails(Operation::Exists, cp1251::Utf16ToUtf8(host_path))) return false;
  return inner_.FileExists(host_path);
}

bool ForwardingPlatform::Listable(const std::string& path) {
  if (Fails(Operation::List, path)) return false;
  return inner_.Listable(path);
}

bool ForwardingPlatform::Listable(const std::u16string& host_path) {
  if (Fails(Operation::List, cp1251::Utf16ToUtf8(host_path))) return false;
  return inner_.Listable(host_path);
}

Opened<InFile> ForwardingPlatform::OpenSharedRead(const std::string& path) {
  return Open<InFile>(Operation::OpenRead, path, [&] { return inner_.OpenSharedRead(path); });
}

Opened<UpdateFile> ForwardingPlatform::OpenSharedUpdate(const std::string& path) {
  return Open<UpdateFile>(Operation::OpenUpdate, path, [&] { return inner_.OpenSharedUpdate(path); });
}

Opened<InFile> ForwardingPlatform::OpenSharedRead(const std::u16string& host_path) {
  return Open<InFile>(Operation::OpenRead, cp1251::Utf16ToUtf8(host_path),
                      [&] { return inner_.OpenSharedRead(host_path); });
}

std::vector<std::u16string> ForwardingPlatform::FolderNames(const std::u16string& host_folder, size_t most) {
  if (Fails(Operation::List, cp1251::Utf16ToUtf8(host_folder))) return {};
  return inner_.FolderNames(host_folder, most);
}

std::unique_ptr<OutFile> ForwardingPlatform::CreateForWriting(const std::string& path) {
  if (Fails(Operation::Create, path))
    throw FileError(FailsInUse() ? FileErrorKind::SharingViolation : FileErrorKind::AccessDenied,
                    cp1251::ToUtf16(path));
  // The file is wrapped before Done is called, the reverse of the order in Open; a create that
  // throws in the inner host reaches neither.
  std::unique_ptr<OutFile> file = Watch(std::make_unique<ForwardingFile>(inner_.CreateForWriting(path)), path);
  Done(Operation::Create, path);
  return file;
}

void ForwardingPlatform::DeleteFile(const std::string& path) {
  // The method returns nothing, so an injected failure shows only in the file still being there.
  if (Fails(Operation::Delete, path)) return;
  inner_.DeleteFile(path);
  Done(Operation::Delete, path);
}

bool ForwardingPlatform::SetCurrentDirectory(const std::u16string& host_folder) {
  if (Fails(Operation::SetCurrent, cp1251::Utf16ToUtf8(host_folder))) return false;
  return inner_.SetCurrentDirectory(host_folder);
}

FolderLock ForwardingPlatform::LockGameFolder(const std::string& path) {
  if (Fails(Operation::LockFolder, path)) return FolderLock::State::Refused;
  return inner_.LockGameFolder(path);
}

std::optional<ByteView> ForwardingPlatform::EmbeddedData(int number) {
  if (Fails(Operation::Embedded, std::to_string(number))) return std::nullopt;
  return inner_.EmbeddedData(number);
}

bool ForwardingPlatform::AcquireSingleInstanceLock(const std::string& name_1251) {
  // The hook comes first in the condition, so a failure it injects leaves the inner host's lock
  // untaken.
  return !Fails(Operation::SingleInstance, name_1251) && inner_.AcquireSingleInstanceLock(name_1251);
}

bool ForwardingPlatform::PrepareWindowing() {
  return !Fails(Operation::Windowing, {}) && inner_.PrepareWindowing();
}
