// Runs an operation once for every allocation (or guarded library call) it makes, with that
// one failing, or with it and every later one failing, until a run no longer reaches the
// armed failure: the operation then made fewer calls than the failure waited for, so it ran
// as it runs with memory to spare. Each run is handed to a check, which runs with failures
// switched off again, so that what it looks at and what it frees is not disturbed.
#pragma once

#include <functional>

#include "core/engine_alloc.h"
#include "core/library_faults.h"

enum class FaultSource { Allocation, LibraryCall };
enum class FaultMode { Once, FromThenOn };

inline const char* faultSourceName(FaultSource source) {
  return source == FaultSource::Allocation ? "allocation" : "library call";
}

inline const char* faultModeName(FaultMode mode) {
  return mode == FaultMode::Once ? "once" : "from then on";
}

// A sweep gives up after this many runs, so an operation that never ends its calls is told
// as a failure rather than hanging the test.
constexpr long kSweepRunLimit = 200000;

struct SweepResult {
  long failedRuns;  // runs that reached the armed failure
  bool finished;    // a run ran without reaching it before the limit
};

// run(nth) performs the operation with the nth failure armed; check(nth, failed) looks at
// what it did, after the failure is switched off; failed says whether the run reached it.
// prepare, when given, sets the scene for each run before the failure is armed.
inline SweepResult sweepFaults(FaultSource source, FaultMode mode,
                               const std::function<void(long)>& run,
                               const std::function<void(long, bool)>& check,
                               const std::function<void()>& prepare = {}) {
  const bool persistent = mode == FaultMode::FromThenOn;
  auto count = [source] {
    return source == FaultSource::Allocation ? allocationCount() : libraryCallCount();
  };
  auto arm = [source, persistent](long nth) {
    if (source == FaultSource::Allocation) {
      failAllocation(nth, persistent);
    } else {
      failLibraryCall(nth, persistent);
    }
  };
  SweepResult result = {0, false};
  for (long nth = 1; nth <= kSweepRunLimit; ++nth) {
    if (prepare) prepare();
    long before = count();
    arm(nth);
    run(nth);
    arm(0);
    bool reached = count() - before >= nth;
    check(nth, reached);
    if (!reached) {
      result.finished = true;
      break;
    }
    ++result.failedRuns;
  }
  return result;
}

// Calls body once for each source of failures with each mode, the engine's own allocations
// first.
inline void forEachFault(const std::function<void(FaultSource, FaultMode)>& body) {
  for (FaultSource source : {FaultSource::Allocation, FaultSource::LibraryCall}) {
    for (FaultMode mode : {FaultMode::Once, FaultMode::FromThenOn}) body(source, mode);
  }
}

// Switches both kinds of failure off when a test ends, also when it ends early.
struct FaultsOff {
  FaultsOff() = default;
  FaultsOff(const FaultsOff&) = delete;
  FaultsOff& operator=(const FaultsOff&) = delete;
  ~FaultsOff() {
    failAllocation(0);
    failLibraryCall(0);
  }
};
