/*
 * Writes lines of text to log as operations pass through to the inner host, in the order they are
 * asked for. Platform operations arrive through Fails, which never fails one; each opened or
 * created file arrives through Watch, which wraps it so that its own operations go to the same
 * log. Only then picks out the lines of one operation.
 */
#include "recording_platform.h"

#include "cp1251.h"
#include "forwarding_file.h"

namespace {

class RecordingFile : public ForwardingFile {
 public:
  RecordingFile(std::vector<std::string>& log, std::unique_ptr<ForwardingFile> inner, std::string path)
      : ForwardingFile(std::move(inner)), log_(log), path_(std::move(path)) {}

  uint32_t Read(void* buffer, uint32_t n) override {
    // The note comes before the call, here and in the other methods, so an operation that throws
    // below is still in the log; n is the size asked for, not the size read.
    Note("read", n);
    return ForwardingFile::Read(buffer, n);
  }
  void Write(const void* data, uint32_t n) override {
    Note("write", n);
    ForwardingFile::Write(data, n);
  }
  void Seek(uint64_t position) override {
    Note("seek", position);
    ForwardingFile::Seek(position);
  }
  uint64_t Length() override {
    log_.push_back("length " + path_);
    return ForwardingFile::Length();
  }
  void SetLength(uint64_t length) override {
    Note("set-length", length);
    ForwardingFile::SetLength(length);
  }
  void Flush() override {
    log_.push_back("flush " + path_);
    ForwardingFile::Flush();
  }
  void Close() override {
    log_.push_back("close " + path_);
    ForwardingFile::Close();
  }

 private:
  void Note(const char* operation, uint64_t n) {
    log_.push_back(std::string(operation) + " " + path_ + " " + std::to_string(n));
  }

  // A reference to the platform's own log, so the platform must outlive the files it hands out.
  std::vector<std::string>& log_;
  std::string path_;
};

}  // namespace

std::vector<std::string> RecordingPlatform::Only(const std::string& operation) const {
  std::vector<std::string> lines;
  // The added space makes the name match whole: asking for open does not return the open-read
  // lines.
  for (const std::string& line : log)
    if (line.rfind(operation + " ", 0) == 0) lines.push_back(line);
  return lines;
}

bool RecordingPlatform::Fails(Operation operation, const std::string& subject) {
  const char* name = nullptr;
  switch (operation) {
    case Operation::Exists: name = "exists"; break;
    case Operation::List: name = "list"; break;
    case Operation::OpenRead: name = "open-read"; break;
    case Operation::OpenUpdate: name = "open-update"; break;
    case Operation::Create: name = "create"; break;
    case Operation::Delete: name = "delete"; break;
    case Operation::SetCurrent: name = "set-current"; break;
    case Operation::Embedded: name = "embedded"; break;
    // These three pass through without a line in the log.
    case Operation::LockFolder:
    case Operation::SingleInstance:
    case Operation::Windowing: return false;
  }
  log.push_back(std::string(name) + " " + subject);
  return false;
}

std::unique_ptr<ForwardingFile> RecordingPlatform::Watch(std::unique_ptr<ForwardingFile> file,
                                                    const std::string& path) {
  return std::make_unique<RecordingFile>(log, std::move(file), path);
}

void RecordingPlatform::Message(std::string_view text_1251) {
  // The log holds UTF-8, while the inner host gets the Windows-1251 text as it came.
  log.push_back("message " + cp1251::ToUtf8(text_1251));
  inner().Message(text_1251);
}

void RecordingPlatform::ShowFileError(const FileError& error) {
  log.push_back("file-error " + cp1251::Utf16ToUtf8(error.full_path()));
  inner().ShowFileError(error);
}
