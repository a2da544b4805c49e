// The countdown behind failLibraryCall, the same as the one of the engine's own allocations.
#include "core/library_faults.h"

namespace {

long countdown = 0;  // guarded calls left before the one that fails; 0 = no failure armed
bool failForever = false;
bool failing = false;  // set once the countdown has run out in persistent mode
long calls = 0;

}  // namespace

bool libraryCallFails() {
  ++calls;
  if (failing) return true;
  if (countdown == 0) return false;
  if (--countdown > 0) return false;
  failing = failForever;
  return true;
}

void failLibraryCall(long nth, bool persistent) {
  countdown = nth > 0 ? nth : 0;
  failForever = persistent;
  failing = false;
}

long libraryCallCount() { return calls; }
