// The main loop's sleep between passes, and when it may sleep at all.
//
// The sleep: 5 ms after every frame on a platform that gives the loop nothing to wait on (SDL's
// dummy driver, say) and under the fake clock. Where the window system's connection can be
// waited on (X11), the loop keeps that step while a frame is due (scheduler's nextFrameDue) or a
// key is held; otherwise it does not sleep at all when events are already waiting, and else
// waits on the connection and the wake signal (display_wait.h) until the next due time, at most
// a second; after showing a part of the picture, at most 16 ms, since sdl12-compat shows such a
// part only at a pump of the queue 15 ms after it last showed the window. There, too, the first
// frame after start-up is followed by no sleep, since it never shows anything. An idle reader
// thus costs a pass a second, not 200.
#pragma once

#include <cstdint>

// Test seam: what the loop calls to sleep for timeoutMs milliseconds, its 5 ms step or the
// time until the next due frame (null restores SDL_Delay and the platform's wait). Installed,
// it is used on every platform and under the fake clock, so that a test can let exactly that
// much fake time pass; a pass that does not call it went on at once to waiting events.
using IdleWaitFunction = void (*)(int timeoutMs);
void setIdleWaitFunction(IdleWaitFunction wait);

struct LoopSleep {
  // The window system's connection, when the loop can wait on it; else -1.
  int displayDescriptor;
  // Until then the loop keeps its step after a mode change (0: no such time).
  uint32_t awakeUntil;
  // The frames run since start-up, counted up to two.
  int framesRun;
  // By then the loop pumps the queue once more for a part of the picture shown (0: none).
  uint32_t partShownBy;
  IdleWaitFunction idleWait;
};

// Back to the state of start-up; the descriptor and the seam stay.
void resetLoopSleep(LoopSleep* sleep);
// A frame has run.
void noteFrameRun(LoopSleep* sleep);
// A part of the picture was given to the window just now.
void notePartShown(LoopSleep* sleep);
// The mode has changed: the loop keeps its step for a while.
void keepAwakeAfterModeChange(LoopSleep* sleep);
// The sleep between two passes, as the essay above says.
void sleepBeforeNextPass(LoopSleep* sleep);
