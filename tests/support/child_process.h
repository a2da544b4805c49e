// Runs a piece of a test in a child process of its own, so that a case which crashes, hangs or
// leaks is told as that case's result instead of ending the whole test program, and so that
// what the case cost (its peak resident memory) can be read from the system once it is over.
// The child ends through exit(), so that a sanitizer build runs its leak check there as well;
// the sanitizer's own exit status then tells of a leak.
#pragma once

#include <malloc.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

struct ChildResult {
  bool exited;      // ended by itself (else killed by a signal, or not started)
  int status;       // its exit status when it exited
  int signal;       // the signal that ended it otherwise
  long peakMemory;  // its peak resident memory in KiB
};

// Runs body in a child, which is killed by SIGALRM when it still runs after seconds; the
// child's exit status is what body returns.
inline ChildResult runInChild(const std::function<int()>& body, unsigned seconds) {
  std::fflush(nullptr);
  // The child starts with the parent's resident pages; what the parent freed is handed back
  // first, so that the child's peak is its own.
  malloc_trim(0);
  pid_t child = fork();
  if (child < 0) return {false, -1, 0, 0};
  if (child == 0) {
    std::signal(SIGALRM, SIG_DFL);
    alarm(seconds);
    int status = body();
    std::fflush(nullptr);
    std::exit(status);
  }
  int status = 0;
  struct rusage usage {};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) return {false, -1, 0, 0};
  }
  ChildResult result = {WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                        WIFSIGNALED(status) ? WTERMSIG(status) : 0, usage.ru_maxrss};
  return result;
}

// The result in words, for a test's message.
inline std::string describe(const ChildResult& result, unsigned seconds) {
  if (result.exited) return "exit status " + std::to_string(result.status);
  if (result.signal == SIGALRM) {
    return "still running after " + std::to_string(seconds) + " s, so it was stopped";
  }
  return "killed by signal " + std::to_string(result.signal);
}
