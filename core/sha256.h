#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// SHA-256 as the standard defines it, fed in pieces of any size.
class Sha256 {
 public:
  using Digest = std::array<uint8_t, 32>;

  Sha256();
  void Update(const void* data, size_t n);
  // Pads the message and gives its digest; the object is then used up.
  Digest Finish();

 private:
  void Compress(const uint8_t* block);

  uint32_t state_[8];
  uint8_t block_[64];
  size_t filled_ = 0;     // bytes waiting in block_
  uint64_t length_ = 0;   // of the whole message, in bytes
};
