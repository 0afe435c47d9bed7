#pragma once

#include <cstdint>
#include <memory>

#include "platform.h"

// Passes every operation on to another file: the base of the files the
// test hosts wrap, each of which overrides only what it watches or
// changes. A gather write comes through Write piece by piece, as File's
// own does, so that a file that watches its writes sees every byte; one
// that must take a gather write as one write overrides WriteGather.
class ForwardingFile : public File {
 public:
  explicit ForwardingFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}

  uint32_t Read(void* buffer, uint32_t n) override {
    const uint32_t got = inner_->Read(buffer, n);
    position_ += got;
    return got;
  }
  void Write(const void* data, uint32_t n) override {
    inner_->Write(data, n);
    position_ += n;
  }
  void Seek(uint64_t position) override {
    inner_->Seek(position);
    position_ = position;
  }
  uint64_t Length() override { return inner_->Length(); }
  void SetLength(uint64_t length) override { inner_->SetLength(length); }
  void Flush() override { inner_->Flush(); }
  void Close() override { inner_->Close(); }

 protected:
  // Where the next read or write begins, as the calls through this file
  // have moved it.
  uint64_t position() const { return position_; }

 private:
  std::unique_ptr<File> inner_;
  uint64_t position_ = 0;
};
