// The engine's clock: milliseconds as SDL_GetTicks counts them. Every fade, animation and wait
// reads time through engineTicks, so that tests can drive time by hand.
#pragma once

#include <cstdint>

// All 32 bits set: a due time that never comes.
constexpr uint32_t kNeverTicks = 0xFFFFFFFFu;

uint32_t engineTicks();

// Test seam: from now on engineTicks returns the fake time, which moves only when told.
void useFakeClock(uint32_t start);
void setFakeTicks(uint32_t ticks);
void advanceFakeTicks(uint32_t milliseconds);
// Back to SDL_GetTicks.
void useRealClock();
// True while the fake clock is in use: time then passes only when told, so nothing may sleep
// until a due time.
bool fakeClockOn();
