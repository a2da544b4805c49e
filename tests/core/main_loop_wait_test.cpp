// The main loop's sleep between passes, under the fake clock: a stand-in for the loop's sleeps
// lets exactly the time pass that the loop asks for, so the ticks at which frames run show
// whether a due time is kept to the millisecond and whether an idle loop stays asleep.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <csignal>
#include <cstdint>
#include <vector>

#include "core/engine_clock.h"
#include "core/program.h"
#include "core/scheduler.h"

namespace {

constexpr uint32_t kStart = 1000;

// What the sleeps asked for, in milliseconds (5 for the fixed step); the fake clock moves on
// by each.
std::vector<int> sleeps;
void fakeWait(int timeoutMs) {
  sleeps.push_back(timeoutMs);
  advanceFakeTicks(static_cast<uint32_t>(timeoutMs));
}

// A list of due times and the ticks of the frames that found each one due.
struct Schedule {
  std::vector<uint32_t> due;
  std::vector<uint32_t> ran;
  uint32_t next() const { return ran.size() < due.size() ? due[ran.size()] : kNeverTicks; }
  void frame() {
    if (next() != kNeverTicks && engineTicks() >= next()) ran.push_back(engineTicks());
  }
};

// The picture, as the due-time source: steps due at fixed times, taken by the tail's frame.
Schedule picture;
uint32_t pictureDue() { return picture.next(); }
void tailFrame(Task*) { picture.frame(); }

// A task that waits until given ticks, as a timed wait in a scenario would.
Schedule waiter;
void waitingFrame(Task*) {
  waiter.frame();
  if (waiter.next() != kNeverTicks) wakeFrameAt(waiter.next());
}
void startWaiter(Task* head) {
  addTask(head, waitingFrame, nullptr, 2);
  setTaskFrame(head, taskIdle);
}

class MainLoopWait : public ::testing::Test {
 protected:
  void SetUp() override {
    sleeps.clear();
    picture = {};
    waiter = {};
    SDL_SetModState(KMOD_NONE);
    useFakeClock(kStart);
    setBuiltInOperations(startWaiter, tailFrame);
    setDueTimeSource(pictureDue);
    setIdleWaitFunction(fakeWait);
    ASSERT_EQ(startEngine(), 0);
  }
  void TearDown() override {
    shutdownEngine();
    setIdleWaitFunction(nullptr);
    setDueTimeSource(nullptr);
    setBuiltInOperations(nullptr, nullptr);
    SDL_SetModState(KMOD_NONE);
  }

  // Passes until the fake clock reaches the tick; the number of passes made.
  static int passUntil(uint32_t ticks) {
    int passes = 0;
    while (engineTicks() < ticks && passes < 2000) {
      EXPECT_EQ(mainLoopStep(), 0);
      ++passes;
    }
    return passes;
  }
  static bool onlySteps() {
    for (int ms : sleeps) {
      if (ms != 5) return false;
    }
    return true;
  }
};

TEST_F(MainLoopWait, FramesRunAtExactlyTheTimesTasksAndThePictureWaitFor) {
  picture.due = {kStart + 90, kStart + 180, kStart + 270, kStart + 1170};
  waiter.due = {kStart + 234, kStart + 500, kStart + 2100};
  int passes = passUntil(kStart + 2500);
  EXPECT_EQ(picture.ran, picture.due);
  EXPECT_EQ(waiter.ran, waiter.due);
  // The fixed step would have made 500 passes; asleep, the loop wakes for what is due, and
  // once a second at the longest.
  EXPECT_LT(passes, 15);
  for (int ms : sleeps) EXPECT_LE(ms, 1000);
}

TEST_F(MainLoopWait, KeepsTheStepWhileSomethingIsDueOrAKeyIsHeld) {
  const struct {
    const char* what;
    int modifiers;
    bool stepping;  // every pass sleeps the fixed step, neither longer nor not at all
  } cases[] = {
      {"nothing held", KMOD_NONE, false},
      {"Shift held", KMOD_LSHIFT, true},
      {"Ctrl held", KMOD_RCTRL, true},
      {"only Num Lock on", KMOD_NUM, false},
  };
  passUntil(kStart + 20);  // the first frames start the tasks and are due at once
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SDL_SetModState(static_cast<SDLMod>(c.modifiers));
    sleeps.clear();
    int passes = passUntil(engineTicks() + 50);
    EXPECT_EQ(static_cast<int>(sleeps.size()) == passes && onlySteps(), c.stepping);
  }
  // Late steps are taken one per frame, and the loop keeps its step until the last is.
  SDL_SetModState(KMOD_NONE);
  picture.due = {engineTicks() - 30, engineTicks() - 10};
  sleeps.clear();
  EXPECT_EQ(mainLoopStep(), 0);
  EXPECT_EQ(mainLoopStep(), 0);
  EXPECT_EQ(picture.ran.size(), 2u);
  EXPECT_EQ(sleeps, (std::vector<int>{5, 1000}));
}

TEST_F(MainLoopWait, TellsWhenTheNextFrameIsDue) {
  passUntil(kStart + 20);
  EXPECT_EQ(nextFrameDue(), kNeverTicks);
  uint32_t now = engineTicks();
  picture.due = {now + 700};
  EXPECT_EQ(nextFrameDue(), now + 700);
  runFrame();
  wakeFrameAt(now + 400);
  wakeFrameAt(now + 900);
  EXPECT_EQ(nextFrameDue(), now + 400);
  // Adding, ending or re-programming a task makes the next frame due at once; a frame that
  // only runs the tasks as they are does not.
  runFrame();
  EXPECT_EQ(nextFrameDue(), now + 700);
  Task* task = addTask(headTask(), taskIdle, nullptr, 5);
  EXPECT_EQ(nextFrameDue(), kFrameDueNow);
  runFrame();
  setTaskFrame(task, taskIdle);
  EXPECT_EQ(nextFrameDue(), now + 700);
  setTaskFrame(task, waitingFrame);
  EXPECT_EQ(nextFrameDue(), kFrameDueNow);
  runFrame();
  endTask(task);
  EXPECT_EQ(nextFrameDue(), kFrameDueNow);
}

// The program's own loop with the real clock: a stop signal raised during a frame ends it as
// the close button does, with every task finished and status 0, and the signal's handling is
// what it was before once the program has returned. A signal that was ignored stays ignored.
int stopSignal = 0;
int framesSeen = 0;
bool finished = false;
void noteFinish(Task*) { finished = true; }
void raiseOnSecondFrame(Task*) {
  if (++framesSeen == 2) raise(stopSignal);
  if (framesSeen == 4) {
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }
}
void startSignaller(Task* head) {
  addTask(head, raiseOnSecondFrame, noteFinish, 2);
  setTaskFrame(head, taskIdle);
}

TEST(StopSignal, EndsTheProgramAsTheCloseButtonDoes) {
  setBuiltInOperations(startSignaller, taskIdle);
  const struct {
    int signal;
    void (*handling)(int);
    int frames;  // the frame the loop ended in
  } cases[] = {
      {SIGTERM, SIG_DFL, 2},
      {SIGINT, SIG_DFL, 2},
      {SIGHUP, SIG_DFL, 2},
      {SIGHUP, SIG_IGN, 4},  // went on until the window was closed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    struct sigaction before = {};
    before.sa_handler = c.handling;
    sigemptyset(&before.sa_mask);
    struct sigaction saved = {};
    sigaction(c.signal, &before, &saved);
    stopSignal = c.signal;
    framesSeen = 0;
    finished = false;
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(finished);
    EXPECT_EQ(framesSeen, c.frames);
    struct sigaction after = {};
    sigaction(c.signal, &saved, &after);
    EXPECT_EQ(after.sa_handler, c.handling);
  }
  setBuiltInOperations(nullptr, nullptr);
}

}  // namespace
