/*
 * Counts the operations of a run, strikes at the chosen one, and models what a power cut leaves on
 * the disk. File operations go through FaultFile and the others through Fails, and both ask Hit
 * before anything reaches the wrapped platform. Changes that went through are noted per path in
 * tracked_, as a durable image and a list of pending changes, which CutPower turns into the files'
 * final contents. The order is Arm, the run, CutPower if the power went, and only then the next
 * Arm, which clears the model.
 */
#include "fault_platform.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "cp1251.h"
#include "forwarding_file.h"

namespace {

class FaultFile : public ForwardingFile {
 public:
  FaultFile(FaultPlatform& platform, std::unique_ptr<ForwardingFile> inner, std::string path)
      : ForwardingFile(std::move(inner)), platform_(platform), path_(std::move(path)),
        name_(cp1251::ToUtf16(path_)) {}

  uint32_t Read(void* buffer, uint32_t n) override {
    Check(FaultPlatform::Change::Other);
    return ForwardingFile::Read(buffer, n);
  }
  void Write(const void* data, uint32_t n) override {
    Check(FaultPlatform::Change::Write);
    // Taken before the write, which moves the position: the model needs the place where the bytes
    // begin.
    const uint64_t at = position();
    if (platform_.HitWrite()) {
      // The half is rounded down: of 5 bytes, 2 are stored before the disk is reported full.
      ForwardingFile::Write(data, n / 2);
      platform_.Wrote(path_, at, data, n / 2);
      throw FileError(FileErrorKind::DiskFull, name_);
    }
    ForwardingFile::Write(data, n);
    platform_.Wrote(path_, at, data, n);
  }
  // One write, as the system takes a gather write: the power-cut model
  // tears it to a prefix of all its pieces, and the backup's new half and
  // trailer, written so, never land without each other's bytes before.
  void WriteGather(std::span<const ByteView> pieces) override {
    std::vector<uint8_t> joined;
    for (const ByteView& piece : pieces) joined.insert(joined.end(), piece.data, piece.data + piece.size);
    Write(joined.data(), static_cast<uint32_t>(joined.size()));
  }
  void Seek(uint64_t position) override {
    Check(FaultPlatform::Change::Other);
    ForwardingFile::Seek(position);
  }
  uint64_t Length() override {
    Check(FaultPlatform::Change::Other);
    return ForwardingFile::Length();
  }
  void SetLength(uint64_t length) override {
    Check(FaultPlatform::Change::SetLength);
    ForwardingFile::SetLength(length);
    // Noted only once the wrapped file has done it, so a length change that throws leaves nothing
    // pending.
    platform_.LengthSet(path_, length);
  }
  void Flush() override {
    Check(FaultPlatform::Change::Flush);
    ForwardingFile::Flush();
    platform_.Flushed(path_);
  }
  void Close() override {
    Check(FaultPlatform::Change::Other);
    ForwardingFile::Close();
  }

 private:
  void Check(FaultPlatform::Change change) {
    // Hit answers true only for a failure the host would report. A kill, a runtime_error or a
    // bad_alloc leaves Hit as its own exception and passes through here unchanged.
    if (platform_.Hit(change)) throw FileError(platform_.FailsAs(), name_);
  }

  FaultPlatform& platform_;
  std::string path_;
  std::u16string name_;
};

}  // namespace

// Resets again_ too, so ArmAgain must come after Arm. The recorded messages are not cleared.
void FaultPlatform::Arm(Fault fault, int k, uint32_t seed) {
  fault_ = fault;
  k_ = k;
  operations_ = 0;
  writes_ = 0;
  fired_ = false;
  again_ = 0;
  since_ = 0;
  fired_again_ = false;
  struck_existence_test_ = false;
  draw_.seed(seed);
  tracked_.clear();
}

// A process once killed does nothing more: what the core's cleanup, run as
// Crash unwinds it, would do to the disk dies too.
bool FaultPlatform::Hit(Change change) {
  if (fired_ && (fault_ == Fault::Crash || CutsPower(fault_))) throw Crash{};
  ++operations_;
  // The operation struck first is not counted in since_, as fired_ was still false when it came
  // in; again_ = 1 therefore strikes the very next one. The second fault is a reported failure
  // whatever the first was, and comes once, since since_ then moves past again_.
  if (fired_ && again_ > 0 && ++since_ == again_) {
    fired_again_ = true;
    return true;
  }
  if (fault_ == Fault::FailingDisk) {
    // fired_ is set by the first change refused, not by the k-th operation itself: with k = 5 and
    // a read as the fifth, the read passes and the next write, length change or flush is the first
    // to fail.
    if (operations_ < k_ || change == Change::Other) return false;
    fired_ = true;
    return true;
  }
  if (operations_ != k_) return false;
  switch (fault_) {
    case Fault::Fail:
    case Fault::Busy: fired_ = true; return true;
    case Fault::Crash:
    case Fault::PowerCut:
    case Fault::PowerCutGarbage: fired_ = true; throw Crash{};
    case Fault::Thrown: fired_ = true; throw std::runtime_error(kThrownFailure);
    case Fault::OutOfMemory: fired_ = true; throw std::bad_alloc();
    // ShortWrite ends up here, as HitWrite strikes it by its own count of writes, and so does
    // FailedAllocation, which the replaced operator new strikes.
    default: return false;
  }
}

FileErrorKind FaultPlatform::FailsAs() const {
  return fault_ == Fault::Busy ? FileErrorKind::SharingViolation : FileErrorKind::HardIO;
}

bool FaultPlatform::HitWrite() {
  ++writes_;
  if (fault_ != Fault::ShortWrite || writes_ != k_) return false;
  fired_ = true;
  return true;
}

// --- the power-cut model ---------------------------------------------------

void FaultPlatform::Track(const std::string& path) {
  // Only the first call for a path reads the file; later ones must not, since the disk by then
  // holds changes that are still pending. An existing empty file gives an empty image, a missing
  // one nullopt. Reading through inner() keeps this out of the count.
  if (!Modelling() || tracked_.count(path)) return;
  Tracked& t = tracked_[path];
  if (std::unique_ptr<InFile> file = inner().OpenSharedRead(path)) {
    std::vector<uint8_t> bytes(file->Length());
    file->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    t.durable = std::move(bytes);
  }
}

void FaultPlatform::Add(const std::string& path, Pending change) {
  if (!Modelling()) return;
  Track(path);
  tracked_[path].pending.push_back(std::move(change));
}

void FaultPlatform::Wrote(const std::string& path, uint64_t position, const void* data, uint32_t n) {
  if (!Modelling() || n == 0) return;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  Add(path, {Pending::Write, position, std::vector<uint8_t>(bytes, bytes + n)});
}

void FaultPlatform::LengthSet(const std::string& path, uint64_t length) {
  Add(path, {Pending::SetLength, length, {}});
}

void FaultPlatform::Flushed(const std::string& path) {
  if (!Modelling()) return;
  for (auto& [name, t] : tracked_) {
    auto last = std::find_if(t.pending.rbegin(), t.pending.rend(), [](const Pending& p) {
      return p.kind == Pending::Create || p.kind == Pending::Delete;
    });
    if (last == t.pending.rend()) continue;
    Apply(t.durable, *last, 0);
    // last is a reverse iterator, so last.base() is the element after the one found, and the erase
    // takes that one and all before it. Of Write, Delete, Create, Write, the image becomes an
    // empty file and the last Write stays pending.
    t.pending.erase(t.pending.begin(), last.base());
  }
  auto it = tracked_.find(path);
  if (it == tracked_.end()) return;
  // This must follow the loop above: a write to a file whose creation is not yet durable would
  // find no file and be lost.
  for (const Pending& p : it->second.pending) Apply(it->second.durable, p, p.bytes.size());
  it->second.pending.clear();
}

void FaultPlatform::Apply(Image& file, const Pending& change, size_t bytes) {
  switch (change.kind) {
    case Pending::Create: file = std::vector<uint8_t>{}; return;
    case Pending::Delete: file.reset(); return;
    case Pending::SetLength:
      if (file) file->resize(change.position);
      return;
    case Pending::Write:
      if (!file || bytes == 0) return;
      // Growing fills with zeros: a write of 4 bytes at 20 into a file of 10 makes it 24 long,
      // with zeros from 10 to 19.
      if (file->size() < change.position + bytes) file->resize(change.position + bytes);
      std::memcpy(file->data() + change.position, change.bytes.data(), bytes);
      return;
  }
}

void FaultPlatform::TearIntoSectors(Image& file, const Pending& write) {
  if (!file) return;
  const uint64_t old_end = file->size(), end = write.position + write.bytes.size();
  if (old_end < end) file->resize(end);
  for (uint64_t at = write.position; at < end;) {
    // Sectors are counted from the start of the file, not of the write: 600 bytes at 500 fall into
    // 500-511, 512-1023 and 1024-1099, each drawn for itself.
    const uint64_t next = std::min(end, (at / kSectorSize + 1) * kSectorSize);
    switch (draw_() % 3) {
      case 0: std::memcpy(file->data() + at, write.bytes.data() + (at - write.position), next - at); break;
      case 1: break;  // the old bytes stay; past the old end, zeros
      case 2:         // garbage, where the file had no bytes; old ones where it had
        for (uint64_t i = std::max(at, old_end); i < next; ++i) (*file)[i] = uint8_t(draw_());
        break;
    }
    at = next;
  }
}

void FaultPlatform::CutPower() {
  // The map gives the paths in sorted order, so the same changes and seed draw the same outcome.
  for (auto& [path, t] : tracked_) {
    if (t.pending.empty()) continue;  // the disk holds what is durable
    Image file = t.durable;
    for (const Pending& p : t.pending) {
      switch (draw_() % 3) {
        case 0: Apply(file, p, p.bytes.size()); break;  // kept
        case 1: break;                                  // dropped
        case 2:                                         // torn
          if (p.kind == Pending::Write && fault_ == Fault::PowerCutGarbage) TearIntoSectors(file, p);
          else Apply(file, p, p.kind == Pending::Write ? draw_() % (p.bytes.size() + 1) : 0);
          break;
      }
    }
    if (!file) {
      inner().DeleteFile(path);
      continue;
    }
    std::unique_ptr<OutFile> out = inner().CreateForWriting(path);
    out->Write(file->data(), static_cast<uint32_t>(file->size()));
    out->Close();
  }
  tracked_.clear();
}

// A file the run creates or deletes is known as it was before; one opened
// for update, once it has opened.
bool FaultPlatform::Fails(Operation operation, const std::string& subject) {
  // Only a file is ever busy: for Busy, k counts the operations on files.
  const bool on_file = operation == Operation::OpenRead || operation == Operation::OpenUpdate ||
                       operation == Operation::Create || operation == Operation::Delete;
  if (fault_ == Fault::Busy && !on_file) return false;
  // Keeps a second fault that lands on an existence test from being taken for the first.
  const bool fired_before = fired_;
  if (Hit()) {
    if (!fired_before && operation == Operation::Exists) struck_existence_test_ = true;
    return true;
  }
  // The old contents must be read now, before the creation or deletion destroys them.
  if (operation == Operation::Create || operation == Operation::Delete) Track(subject);
  return false;
}

void FaultPlatform::Done(Operation operation, const std::string& subject) {
  if (operation == Operation::OpenUpdate) Track(subject);
  if (operation == Operation::Create) Add(subject, {Pending::Create, 0, {}});
  if (operation == Operation::Delete) Add(subject, {Pending::Delete, 0, {}});
}

std::unique_ptr<ForwardingFile> FaultPlatform::Watch(std::unique_ptr<ForwardingFile> file,
                                                    const std::string& path) {
  // The file keeps a reference to this platform, which must outlive it.
  return std::make_unique<FaultFile>(*this, std::move(file), path);
}

