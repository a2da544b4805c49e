// The end without exit handlers under POSIX: _exit, and SIGALRM for the bound.
#include "core/process_end.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

void endAtOnce(int) { _exit(1); }

}  // namespace

void endProcessWithin(unsigned seconds) {
  struct sigaction action = {};
  action.sa_handler = endAtOnce;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  alarm(seconds);
}

void endProcessNow(int status) {
  std::fflush(nullptr);
  _exit(status);
}
