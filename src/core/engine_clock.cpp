/*
 * Switches engineTicks between SDL_GetTicks and a counter moved by hand.
 */
#include "core/engine_clock.h"

#include <SDL/SDL.h>

namespace {
bool fake = false;
uint32_t fakeTicks = 0;
}  // namespace

uint32_t engineTicks() { return fake ? fakeTicks : SDL_GetTicks(); }

void useFakeClock(uint32_t start) {
  fake = true;
  fakeTicks = start;
}

void setFakeTicks(uint32_t ticks) { fakeTicks = ticks; }

// Unsigned addition wraps: from 0xFFFFFFFE, advancing 3 gives 1.
void advanceFakeTicks(uint32_t milliseconds) { fakeTicks += milliseconds; }

// Leaves fakeTicks as it was; the next useFakeClock overwrites it.
void useRealClock() { fake = false; }

bool fakeClockOn() { return fake; }
