// The stop signals under POSIX. The flag and the actions found at start are file-scope, since a
// signal handler reaches nothing else.
#include "core/stop_signals.h"

#include <csignal>
#include <cstddef>
#include <iterator>

#include "core/wake_signal.h"

namespace {

volatile sig_atomic_t stopFlag = 0;
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction previousActions[std::size(kStopSignals)];

void noteStopSignal(int) {
  stopFlag = 1;
  wakeMainLoop();
}

}  // namespace

// SA_RESTART keeps the reads of other threads going; the wake pipe ends the loop's wait.
// SA_RESETHAND lets a second signal end the process the default way.
void catchStopSignals() {
  stopFlag = 0;
  struct sigaction action = {};
  action.sa_handler = noteStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (size_t i = 0; i < std::size(kStopSignals); ++i) {
    sigaction(kStopSignals[i], nullptr, &previousActions[i]);
    if (previousActions[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &action, nullptr);
  }
}

void restoreStopSignals() {
  for (size_t i = 0; i < std::size(kStopSignals); ++i) {
    sigaction(kStopSignals[i], &previousActions[i], nullptr);
  }
}

bool stopRequested() { return stopFlag != 0; }
