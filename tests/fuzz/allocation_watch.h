#pragma once

#include <cstddef>

// Notes the largest single allocation made on this thread while an
// AllocationWatch lives, through the sanitizer allocator's hooks.
class AllocationWatch {
 public:
  AllocationWatch();
  ~AllocationWatch();
  size_t largest() const;
};

// Small blocks that every call makes whatever its input (paths, message
// texts, open-file objects); anything larger must be paid for by the input.
inline constexpr size_t kBookkeeping = 512;

// Stops the run, so that libFuzzer keeps the input, when the largest
// allocation exceeded what the input can pay for.
void CheckAllocation(const AllocationWatch& watch, size_t allowed, const char* what);
