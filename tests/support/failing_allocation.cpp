/*
 * Makes one chosen allocation of the program fail. The replaced forms of operator new ask
 * Allocating first, which counts in the shared state allocations while a scope is open and lets
 * everything through otherwise. The scope's end stops the counting but leaves the figures to be
 * read.
 */
#include "failing_allocation.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

struct AllocationCount {
  bool counting = false;
  int k = 0;
  int counted = 0;
  bool fired = false;
} allocations;

// False when this allocation is the one to fail.
bool Allocating() {
  if (!allocations.counting) return true;
  // The count goes up before it is compared, so k = 1 strikes the first allocation and k = 0
  // matches none. With k = 3 the third fails and the fourth goes through again.
  if (++allocations.counted != allocations.k) return true;
  allocations.fired = true;
  return false;
}

void* Allocate(std::size_t n) {
  if (!Allocating()) throw std::bad_alloc();
  // malloc may answer a request for 0 bytes with null, which would look like exhausted memory
  // here.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t n, std::align_val_t alignment) {
  if (!Allocating()) throw std::bad_alloc();
  void* p = nullptr;
  // posix_memalign takes no alignment below the size of a pointer: where that is 8, an alignment
  // of 4 is raised to 8.
  if (posix_memalign(&p, std::max(sizeof(void*), std::size_t(alignment)), n ? n : 1) == 0) return p;
  throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t n) noexcept {
  if (!Allocating()) return nullptr;
  return std::malloc(n ? n : 1);
}

}  // namespace

// The whole state starts afresh, so scopes must not overlap: an inner one would restart the outer
// one's count and then end it.
FailingAllocation::FailingAllocation(int k) { allocations = {true, k, 0, false}; }
FailingAllocation::~FailingAllocation() { allocations.counting = false; }
int FailingAllocation::counted() { return allocations.counted; }
bool FailingAllocation::fired() { return allocations.fired; }

// The replaced allocation functions of the test program, each form of them.
void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return AllocateOrNull(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return AllocateOrNull(n); }
void* operator new(std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
