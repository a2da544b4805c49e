// The wait on the X connection: one poll on the connection's descriptor and the wake pipe's
// read end, so that whichever comes first ends it.
#include "core/display_wait.h"

#include <poll.h>

#include "core/wake_signal.h"

void waitForDisplay(int displayDescriptor, int timeoutMs) {
  pollfd watched[2];
  int count = 0;
  if (displayDescriptor >= 0) watched[count++] = {displayDescriptor, POLLIN, 0};
  int wake = wakeSignalDescriptor();
  if (wake >= 0) watched[count++] = {wake, POLLIN, 0};
  // An interrupted wait (EINTR) ends like any other: the loop looks at what is due again.
  poll(watched, static_cast<nfds_t>(count), timeoutMs);
  if (wake >= 0) drainWakeSignal();
}
