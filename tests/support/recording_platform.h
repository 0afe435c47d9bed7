#pragma once

#include <string>
#include <vector>

#include "forwarding_platform.h"

// Passes every call on to another platform and writes down what was asked,
// one line per host operation ("exists PATH", "open-read PATH",
// "read PATH 20", "write PATH 1748", "set-length PATH 4096", ...), so that
// a test can tell what a run looked at and touched, and in which order.
// The two locks, a failure other than a file's and windowing pass through
// unrecorded: they neither read nor change a file.
class RecordingPlatform : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;

  std::vector<std::string> log;

  // The lines that begin with this operation's name.
  std::vector<std::string> Only(const std::string& operation) const;

  void Message(std::string_view text_1251) override;
  void ShowFileError(const FileError& error) override;

 protected:
  bool Fails(Operation operation, const std::string& subject) override;
  std::unique_ptr<ForwardingFile> Watch(std::unique_ptr<ForwardingFile> file,
                                        const std::string& path) override;
};
