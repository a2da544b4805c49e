#include "core/process_start.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "support/child_process.h"

namespace {

// True when fd is open on the null device.
bool isNullDevice(int fd) {
  struct stat opened;
  struct stat null;
  return fstat(fd, &opened) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(opened.st_mode) &&
         opened.st_rdev == null.st_rdev;
}

// Runs prepareProcess in a child with the given standard descriptors closed; a bit per check
// that failed, 0 when all held.
int prepareWithClosed(bool in, bool out, bool error) {
  return exitStatusInChild([=] {
    int keptError = dup(STDERR_FILENO);
    if (in) close(STDIN_FILENO);
    if (out) close(STDOUT_FILENO);
    if (error) close(STDERR_FILENO);
    prepareProcess();
    int failed = 0;
    if (in && !isNullDevice(STDIN_FILENO)) failed |= 1;
    if (out && !isNullDevice(STDOUT_FILENO)) failed |= 2;
    if (error && !isNullDevice(STDERR_FILENO)) failed |= 4;
    // The first file opened afterwards takes none of the three numbers.
    int next = open("/dev/null", O_RDONLY);
    if (next <= STDERR_FILENO) failed |= 8;
    struct sigaction action;
    if (sigaction(SIGXFSZ, nullptr, &action) != 0 || action.sa_handler != SIG_IGN) failed |= 16;
    // An open stream is left as it was.
    if (!error && isNullDevice(STDERR_FILENO) != isNullDevice(keptError)) failed |= 32;
    return failed;
  });
}

}  // namespace

TEST(ProcessStart, GivesEveryClosedStandardStreamTheNullDevice) {
  struct Case {
    bool in, out, error;
  };
  const Case cases[] = {
      {false, true, false}, {true, false, true}, {true, true, true}, {false, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(prepareWithClosed(c.in, c.out, c.error), 0) << c.in << c.out << c.error;
  }
}
