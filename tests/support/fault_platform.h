#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "forwarding_platform.h"

// Thrown in place of the k-th operation to stand for a killed process,
// and in place of every operation after it: what the core does as it
// unwinds (its cleanup) never reaches the disk, and files close as the
// system would close them.
struct Crash {};

enum class Fault {
  None,
  Fail,        // the k-th operation fails as the host reports a failure
  ShortWrite,  // the k-th write stores half its bytes, then the disk is full
  Crash,       // the process dies before the k-th operation
  // From the k-th operation on every write, length change and flush fails,
  // so a rollback fails too; opens, reads and deletions still work.
  FailingDisk,
  // The power goes before the k-th operation: the process dies as for
  // Crash, and CutPower then leaves on the disk only what a disk may
  // keep (see there).
  PowerCut,
  // A failure that is no file's, thrown in place of the k-th operation:
  // Thrown, a std::runtime_error (kThrownFailure); OutOfMemory, a
  // std::bad_alloc, as where the operation's own allocation fails. The
  // program lives on, and what stopped it reaches the top.
  Thrown,
  OutOfMemory,
  // The k-th allocation of the run fails (std::bad_alloc), wherever the
  // program makes it: between host operations, in a message, in a look.
  // Injected by FailingAllocation (failing_allocation.h), not here.
  FailedAllocation,
  // The k-th operation on a file fails as one another program holds for a
  // moment: an open finds it in use, a read or write meets its lock, a
  // delete does nothing. The same step a moment later goes through.
  Busy,
  // As PowerCut, but a write the cut tears holds, in each of its 512-byte
  // sectors, the new bytes or the old ones; where it extended the file,
  // the new bytes, zeros or garbage, as a file system that has grown a
  // file before its data reached the disk leaves it. A sector written in
  // place is never garbage: the disk writes it whole or not at all.
  PowerCutGarbage,
};

// The faults that cut the power, after which CutPower decides the disk.
inline bool CutsPower(Fault fault) { return fault == Fault::PowerCut || fault == Fault::PowerCutGarbage; }

// The size of the pieces a torn write of PowerCutGarbage leaves.
inline constexpr uint32_t kSectorSize = 512;

// The text of what Fault::Thrown throws.
inline constexpr char kThrownFailure[] = "a failure the program did not foresee";

// Wraps a real platform, counts every operation that can fail (each on
// files, the change of folder, the two locks, each look-up of embedded
// data and the windowing's preparation) and injects one fault there. The
// messages report no failure of their own: they are recorded, not shown,
// and not counted.
class FaultPlatform : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;

  // k counts from 1; for ShortWrite it counts writes only. The seed draws
  // what a power cut keeps.
  void Arm(Fault fault, int k, uint32_t seed = 0);
  // Once the armed fault has struck, the m-th operation after it fails
  // as well: a second fault inside what the first set going, a rollback.
  void ArmAgain(int m) { again_ = m; }
  bool fired_again() const { return fired_again_; }
  int operations() const { return operations_; }
  int writes() const { return writes_; }
  bool fired() const { return fired_; }
  // The first fault struck an existence test, which answers "not there".
  bool struck_existence_test() const { return struck_existence_test_; }

  // The power-cut model. Every change a run makes (a write, a length
  // change, a file created or truncated, a file deleted) is pending until
  // a flush makes it durable:
  // - a flush of a file makes that file's pending writes and length
  //   changes durable;
  // - any flush also makes durable every creation and deletion made before
  //   it, of any file, as a file system's journal commits its metadata;
  //   what a creation or deletion makes of a file's earlier changes no
  //   longer matters.
  // At the cut, each change still pending is, independently and drawn from
  // the seed, kept, dropped, or (a write) torn: to a prefix of its bytes,
  // or with PowerCutGarbage sector by sector to new, old or garbage;
  // the kept ones apply in their order on top of what was durable. Files
  // the run did not change stay as they were. Call it once the run has
  // ended with Crash and every file is closed.
  void CutPower();

  std::vector<std::string> messages;        // Windows-1251 texts
  std::vector<FileError> shown_file_errors;

  void Message(std::string_view text_1251) override { messages.emplace_back(text_1251); }
  void ShowFileError(const FileError& error) override { shown_file_errors.push_back(error); }
  void ShowFailure(std::string_view text_1251) override { messages.emplace_back(text_1251); }

  enum class Change { Other, Write, SetLength, Flush };
  // True when this operation is to fail; throws Crash when it is to die.
  bool Hit(Change change = Change::Other);
  // What a file that fails says: in use for Busy, an I/O error otherwise.
  FileErrorKind FailsAs() const;
  // True when this write is to stop short.
  bool HitWrite();

  // What the power-cut model hears of a file's changes.
  void Track(const std::string& path);
  void Wrote(const std::string& path, uint64_t position, const void* data, uint32_t n);
  void LengthSet(const std::string& path, uint64_t length);
  void Flushed(const std::string& path);

 protected:
  bool Fails(Operation operation, const std::string& subject) override;
  bool FailsInUse() const override { return fault_ == Fault::Busy; }
  void Done(Operation operation, const std::string& subject) override;
  std::unique_ptr<ForwardingFile> Watch(std::unique_ptr<ForwardingFile> file,
                                        const std::string& path) override;

 private:
  struct Pending {
    enum Kind { Write, SetLength, Create, Delete } kind;
    uint64_t position = 0;  // of a write; the length of SetLength
    std::vector<uint8_t> bytes;
  };
  struct Tracked {
    std::optional<std::vector<uint8_t>> durable;  // nullopt: no such file
    std::vector<Pending> pending;
  };
  using Image = std::optional<std::vector<uint8_t>>;
  bool Modelling() const { return CutsPower(fault_) && !fired_; }
  void Add(const std::string& path, Pending change);
  // Applies the change to the file, of a write only its first `bytes`.
  static void Apply(Image& file, const Pending& change, size_t bytes);
  // A write torn sector by sector: each of its sectors new, old or garbage.
  void TearIntoSectors(Image& file, const Pending& write);

  Fault fault_ = Fault::None;
  int k_ = 0;
  int operations_ = 0;
  int writes_ = 0;
  bool fired_ = false;
  int again_ = 0;
  int since_ = 0;
  bool fired_again_ = false;
  bool struck_existence_test_ = false;
  std::mt19937 draw_;
  std::map<std::string, Tracked> tracked_;
};
