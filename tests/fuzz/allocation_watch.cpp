/*
 * Allocator hooks, installed once at startup, keep the largest block requested on a thread while a
 * watch lives there. Building a watch restarts that record, so watches on one thread must not
 * overlap. The check aborts the run when the record is too large.
 */
#include "allocation_watch.h"

#include <sanitizer/allocator_interface.h>

#include <cstdio>
#include <cstdlib>

namespace {

thread_local bool watching = false;
thread_local size_t largest_seen = 0;

void OnMalloc(const volatile void*, size_t size) {
  if (watching && size > largest_seen) largest_seen = size;
}

void OnFree(const volatile void*) {}

const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;

}  // namespace

AllocationWatch::AllocationWatch() {
  if (!installed) std::abort();
  largest_seen = 0;
  watching = true;
}

AllocationWatch::~AllocationWatch() { watching = false; }

size_t AllocationWatch::largest() const { return largest_seen; }

void CheckAllocation(const AllocationWatch& watch, size_t allowed, const char* what) {
  // Either limit is enough: a 512-byte block passes even when the input pays for 4.
  if (watch.largest() <= allowed || watch.largest() <= kBookkeeping) return;
  std::fprintf(stderr, "%s allocated %zu bytes at once; its input pays for %zu\n", what,
               watch.largest(), allowed);
  std::abort();
}
