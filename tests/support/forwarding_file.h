#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "platform.h"

// Passes every operation on to a file of any of the three modes: the base
// of the files the test hosts wrap, each of which overrides only what it
// watches or changes. It takes every operation, and is handed out only as
// the mode of the file beneath, so only that mode's operations reach it.
// A gather write comes through Write piece by piece, as OutFile's own
// does, so that a file that watches its writes sees every byte; one that
// must take a gather write as one write overrides WriteGather.
class ForwardingFile : public UpdateFile {
 public:
  template <typename Mode>
  explicit ForwardingFile(std::unique_ptr<Mode> inner) {
    if constexpr (std::is_convertible_v<Mode*, InFile*>) in_ = inner.get();
    if constexpr (std::is_convertible_v<Mode*, OutFile*>) out_ = inner.get();
    if constexpr (std::is_convertible_v<Mode*, UpdateFile*>) update_ = inner.get();
    inner_ = std::move(inner);
  }

  uint32_t Read(void* buffer, uint32_t n) override {
    const uint32_t got = in_->Read(buffer, n);
    position_ += got;
    return got;
  }
  void Write(const void* data, uint32_t n) override {
    out_->Write(data, n);
    position_ += n;
  }
  void Seek(uint64_t position) override {
    in_->Seek(position);
    position_ = position;
  }
  uint64_t Length() override { return in_->Length(); }
  void SetLength(uint64_t length) override { update_->SetLength(length); }
  void Flush() override { out_->Flush(); }
  void Close() override { inner_->Close(); }

 protected:
  // Where the next read or write begins, as the calls through this file
  // have moved it.
  uint64_t position() const { return position_; }

 private:
  std::unique_ptr<FileHandle> inner_;
  // The file beneath as each mode that it is.
  InFile* in_ = nullptr;
  OutFile* out_ = nullptr;
  UpdateFile* update_ = nullptr;
  uint64_t position_ = 0;
};
