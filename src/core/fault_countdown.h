// A countdown to a chosen failure, the one rule of the engine's test seams (its own
// allocations, its guarded library calls): the nth event counted after arming fails, and in
// persistent mode that event and every later one. Each seam keeps a record of its own.
#pragma once

struct FaultCountdown {
  long left;        // events left before the one that fails; 0 = no failure armed
  bool persistent;  // the failing event and every later one fail
  bool failing;     // set once the countdown has run out in persistent mode
  long count;       // events counted since the program started
};

// Arms the countdown: the nth event from now (1 = the next one) fails; 0 switches failures
// off. The count of events goes on.
void armFaultCountdown(FaultCountdown* countdown, long nth, bool persistent);
// Counts one event and says whether it is to fail.
bool faultCountdownFires(FaultCountdown* countdown);
