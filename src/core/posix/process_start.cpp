// The process's start: the three standard descriptors made sure of in order, so that each
// /dev/null opened takes exactly the closed number (open always gives the lowest free one),
// and SIGXFSZ ignored.
#include "core/process_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

void fillClosedDescriptor(int fd) {
  if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
  int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  // The lower numbers are open by now, so the new descriptor can only be fd; should it be
  // another all the same, it is moved there.
  if (opened >= 0 && opened != fd) {
    (void)dup2(opened, fd);
    close(opened);
  }
}

}  // namespace

void prepareProcess() {
  fillClosedDescriptor(STDIN_FILENO);
  fillClosedDescriptor(STDOUT_FILENO);
  fillClosedDescriptor(STDERR_FILENO);
  std::signal(SIGXFSZ, SIG_IGN);
}
