#pragma once
// Running out of memory, for tests: the nth allocation after arming throws
// std::bad_alloc, once, so that every answer to a failed allocation can be
// driven. The native test programs replace the global operator new and
// delete for this (allocation_failure.cpp); nothing shipped holds it.
// Allocations of the aligned forms are not counted.

namespace testsupport {

// Armed while it lives: the nth allocation (1-based) from its construction
// fails, the others succeed.
class ScopedAllocationFailure {
 public:
  explicit ScopedAllocationFailure(int n);
  ~ScopedAllocationFailure();  // disarms
  ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
  ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;

  // Whether the nth allocation came, and failed.
  bool Failed() const;
  // The allocations made since arming, the failed one included (all of a
  // step's, when n is larger than the step makes).
  int Made() const;

 private:
  int armedWith_;
};

// Walks a step's allocations: attempt(n) prepares afresh, runs the step under
// ScopedAllocationFailure(n) and answers its Failed(), for n = 1, 2, 3, ...
// The walk ends at the first attempt in which nothing failed (the step then
// ran whole) and answers how many attempts had a failed allocation.
template <typename Attempt>
int WalkAllocationFailures(Attempt&& attempt) {
  int n = 1;
  while (attempt(n)) ++n;
  return n - 1;
}

}  // namespace testsupport
