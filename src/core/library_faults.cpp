// The countdown behind failLibraryCall, the same as the one of the engine's own allocations.
#include "core/library_faults.h"

#include "core/fault_countdown.h"

namespace {

FaultCountdown calls = {};

}  // namespace

bool libraryCallFails() { return faultCountdownFires(&calls); }

void failLibraryCall(long nth, bool persistent) { armFaultCountdown(&calls, nth, persistent); }

long libraryCallCount() { return calls.count; }
