// The sleep policy. Events SDL has already read from the connection do not show on it, so the
// queue is pumped and looked at before the loop sleeps; the expose event the tail just posted is
// one of them. While a frame is due the loop keeps its step even then: the dimmed menu posts an
// expose every frame, and would otherwise never let the loop sleep.
#include "core/loop_sleep.h"

#include <SDL/SDL.h>

#include <algorithm>

#include "core/display_wait.h"
#include "core/engine_clock.h"
#include "core/main_loop.h"
#include "core/scheduler.h"

namespace {

constexpr int kFrameDelayMs = 5;
// The longest sleep even when nothing is due: SDL does some of its own work only when the
// queue is pumped (keeping the screen saver off, for one), and a pass a second costs nothing.
constexpr int kLongestWaitMs = 1000;
// For a while after a mode change the loop keeps its step instead of sleeping on the window's
// connection: the window manager and SDL bring the new window up in several rounds, and the
// expose that shows the picture again may follow one of them without a byte on the
// connection to wake the loop.
constexpr uint32_t kAwakeAfterModeChangeMs = 1000;
// sdl12-compat shows a part of the window given to it within 15 ms of the last showing only
// at a later pump of the queue (the whole window at once); the loop then pumps once more by
// this time, so that the part is not left waiting for the next event.
constexpr uint32_t kPartShownWithinMs = 16;

bool eventsWaiting() {
  SDL_Event event;
  return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) > 0;
}

// SDL makes the repeats of a held key only as the queue is pumped, and a held Shift reads on
// frame by frame, so while a key is held the loop keeps its step. The lock keys stay down
// while their lock is on and do not count.
bool keyHeld() {
  if (SDL_GetModState() & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_META)) return true;
  int count = 0;
  const Uint8* keys = SDL_GetKeyState(&count);
  for (int key = 0; keys && key < count; ++key) {
    if (keys[key] && key != SDLK_NUMLOCK && key != SDLK_CAPSLOCK && key != SDLK_SCROLLOCK) {
      return true;
    }
  }
  return false;
}

// How long the loop may sleep before its next pass, in milliseconds: 0 when something is due
// (the loop then keeps its 5 ms step), else until the next due time, at most kLongestWaitMs.
int idleMilliseconds(LoopSleep* sleep) {
  if (keyHeld()) return 0;
  uint32_t now = engineTicks();
  if (sleep->awakeUntil != 0 && static_cast<int32_t>(sleep->awakeUntil - now) > 0) return 0;
  uint32_t due = nextFrameDue();
  uint32_t longest = kLongestWaitMs;
  if (sleep->partShownBy != 0) {
    int32_t left = static_cast<int32_t>(sleep->partShownBy - now);
    if (left > 0) {
      longest = std::min<uint32_t>(longest, static_cast<uint32_t>(left));
    } else {
      sleep->partShownBy = 0;  // this pass's pump has shown it
    }
  }
  if (due == kNeverTicks) return static_cast<int>(longest);
  if (due <= now) return 0;
  return static_cast<int>(std::min<uint32_t>(due - now, longest));
}

// The fixed step: 5 ms, or the test's stand-in for it.
void sleepOneStep(const LoopSleep* sleep) {
  if (sleep->idleWait) {
    sleep->idleWait(kFrameDelayMs);
  } else {
    SDL_Delay(kFrameDelayMs);
  }
}

}  // namespace

void setIdleWaitFunction(IdleWaitFunction wait) { mainLoop()->sleep.idleWait = wait; }

void resetLoopSleep(LoopSleep* sleep) {
  sleep->awakeUntil = 0;
  sleep->framesRun = 0;
  sleep->partShownBy = 0;
}

void noteFrameRun(LoopSleep* sleep) {
  if (sleep->framesRun < 2) ++sleep->framesRun;
}

void notePartShown(LoopSleep* sleep) {
  sleep->partShownBy = engineTicks() + kPartShownWithinMs;
  if (sleep->partShownBy == 0) sleep->partShownBy = 1;
}

void keepAwakeAfterModeChange(LoopSleep* sleep) {
  sleep->awakeUntil = engineTicks() + kAwakeAfterModeChangeMs;
}

void sleepBeforeNextPass(LoopSleep* sleep) {
  if (!sleep->idleWait && (sleep->displayDescriptor < 0 || fakeClockOn())) {
    SDL_Delay(kFrameDelayMs);
    return;
  }
  // The first frame shows nothing (the tail only installs its presenter; the scenario's first
  // picture is composed by the second frame), so a sleep after it would only keep the reader
  // waiting for that picture.
  if (sleep->framesRun == 1) return;
  int idle = idleMilliseconds(sleep);
  if (idle == 0) {
    sleepOneStep(sleep);
    return;
  }
  SDL_PumpEvents();
  if (eventsWaiting()) return;
  if (sleep->idleWait) {
    sleep->idleWait(idle);
  } else {
    waitForDisplay(sleep->displayDescriptor, idle);
  }
}
