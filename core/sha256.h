#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// SHA-256 as the standard defines it, fed in pieces of any size.
class Sha256 {
 public:
  using Digest = std::array<uint8_t, 32>;

  // How the blocks are compressed: with the processor's SHA instructions,
  // some six times as fast, where it has them; otherwise in plain code,
  // which every processor runs. Both give the same digests.
  enum class Engine { Plain, ShaExtensions };
  // Whether this processor runs the engine (asked of it once).
  static bool Runs(Engine engine);

  // With the fastest engine this processor runs.
  Sha256();
  // With the engine given, which this processor must run.
  explicit Sha256(Engine engine);
  Engine engine() const { return engine_; }
  void Update(const void* data, size_t n);
  // Pads the message and gives its digest; the object is then used up.
  Digest Finish();

 private:
  using Compress = void (*)(uint32_t state[8], const uint8_t* blocks, size_t count);

  Engine engine_;
  Compress compress_;
  uint32_t state_[8];
  uint8_t block_[64];
  size_t filled_ = 0;     // bytes waiting in block_
  uint64_t length_ = 0;   // of the whole message, in bytes
};
