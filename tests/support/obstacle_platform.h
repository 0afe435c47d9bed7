#pragma once

#include <string>

#include "cp1251.h"
#include "recording_platform.h"

// Refuses to open one file, as the host does when another program holds
// it or the user may not write it; a backup it may not create as well. The
// game lets others read its archives, so only a backup is refused reading.
class ObstaclePlatform : public RecordingPlatform {
 public:
  ObstaclePlatform(Platform& inner, std::string path, FileErrorKind why)
      : RecordingPlatform(inner), path_(std::move(path)), why_(why) {}

  Opened<InFile> OpenSharedRead(const std::string& path) override {
    if (path == path_ && path.find(".jbak") != std::string::npos) return why_;
    return RecordingPlatform::OpenSharedRead(path);
  }
  Opened<UpdateFile> OpenSharedUpdate(const std::string& path) override {
    if (path == path_) return why_;
    return RecordingPlatform::OpenSharedUpdate(path);
  }
  std::unique_ptr<OutFile> CreateForWriting(const std::string& path) override {
    if (path == path_) throw FileError(why_, cp1251::ToUtf16(path));
    return RecordingPlatform::CreateForWriting(path);
  }

 private:
  std::string path_;
  FileErrorKind why_;
};
