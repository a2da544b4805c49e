// Runs a piece of a test in a child process of its own, so that a case which crashes, hangs or
// leaks is told as that case's result instead of ending the whole test program, and so that
// what the case cost (its peak resident memory) can be read from the system once it is over.
// The child ends through exit(), so that a sanitizer build runs its leak check there as well;
// the sanitizer's own exit status then tells of a leak.
//
// Beside it, the smaller harnesses the tests of files and processes share: a child that only
// answers with its exit status, the step that makes a child of root a plain user, and a child
// killed at a random moment of work it repeats.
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

// Runs body in a child that leaves by _exit with what body returns, so that none of the
// parent's exit handlers or buffers run twice; its exit status, or -1 when it could not be
// started or did not exit by itself.
inline int exitStatusInChild(const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// In a child: as root, becomes the unused "nobody" user, since root passes every permission
// check and the test wants those a player meets; false when it cannot.
inline bool becomePlainUser() {
  return geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0);
}

struct KilledChild {
  bool reaped;   // the child was started, killed and waited for
  bool started;  // its first run of the work was over before the kill
  int status;    // its wait status
};

// Starts a child that runs work over and over, given the number of the run, and kills it
// with SIGKILL pause microseconds after its first run is over: a kill at a random moment of
// the work, for a test of what such a kill leaves behind.
inline KilledChild killDuringWork(const std::function<void(unsigned)>& work, useconds_t pause) {
  int ready[2];
  if (pipe(ready) != 0) return {false, false, 0};
  pid_t child = fork();
  if (child < 0) {
    close(ready[0]);
    close(ready[1]);
    return {false, false, 0};
  }
  if (child == 0) {
    close(ready[0]);
    alarm(30);  // never outlive a parent that stopped early
    for (unsigned run = 0;; ++run) {
      work(run);
      if (run == 0 && write(ready[1], "r", 1) != 1) _exit(2);
    }
  }
  close(ready[1]);
  char signal = 0;
  bool started = read(ready[0], &signal, 1) == 1;
  close(ready[0]);
  usleep(pause);
  kill(child, SIGKILL);
  int status = 0;
  bool reaped = waitpid(child, &status, 0) == child;
  return {reaped, started, status};
}
