// The wake pipe. Its two ends are atomics because the writers (the mixer's thread, a signal
// handler) read them while the main thread opens and closes the pipe; a lock-free atomic int is
// safe in a signal handler, where a mutex is not.
#include "core/wake_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<int> readEnd{-1};
std::atomic<int> writeEnd{-1};

}  // namespace

int openWakeSignal() {
  if (readEnd.load() >= 0) return 0;
  int ends[2];
  if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return 1;
  readEnd.store(ends[0]);
  writeEnd.store(ends[1]);
  return 0;
}

void closeWakeSignal() {
  int writer = writeEnd.exchange(-1);
  int reader = readEnd.exchange(-1);
  if (writer >= 0) close(writer);
  if (reader >= 0) close(reader);
}

void wakeMainLoop() {
  int fd = writeEnd.load();
  if (fd < 0) return;
  // A signal handler must leave errno as it found it for the code it interrupted.
  int saved = errno;
  const char byte = 1;
  ssize_t written = write(fd, &byte, 1);
  (void)written;  // a full pipe already wakes the loop
  errno = saved;
}

int wakeSignalDescriptor() { return readEnd.load(); }

void drainWakeSignal() {
  int fd = readEnd.load();
  if (fd < 0) return;
  char bytes[64];
  while (read(fd, bytes, sizeof bytes) > 0) {
  }
}
