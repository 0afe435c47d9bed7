#pragma once

// While in scope, and only then, every allocation of the test program
// (through operator new, which failing_allocation.cpp replaces: link it
// into the test program itself) is counted, and the k-th fails with
// std::bad_alloc, as where memory runs out; 0 fails none. The sweep holds
// one around the run alone, so that neither its own set-up nor its
// judgement is struck.
class FailingAllocation {
 public:
  explicit FailingAllocation(int k);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // Of the last scope, also once it has ended: the allocations counted,
  // and whether the k-th came.
  static int counted();
  static bool fired();
};
