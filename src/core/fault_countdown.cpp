/*
 * Arming loads the record; each counted event then moves it from counting down to spent or failing
 * for good.
 */
#include "core/fault_countdown.h"

void armFaultCountdown(FaultCountdown* countdown, long nth, bool persistent) {
  countdown->left = nth > 0 ? nth : 0;
  countdown->persistent = persistent;
  countdown->failing = false;
}

bool faultCountdownFires(FaultCountdown* countdown) {
  ++countdown->count;
  if (countdown->failing) return true;
  if (countdown->left == 0) return false;
  // Armed with 2, left goes 1, then 0: the second event fails, and a one-shot countdown is then
  // off.
  if (--countdown->left > 0) return false;
  countdown->failing = countdown->persistent;
  return true;
}
