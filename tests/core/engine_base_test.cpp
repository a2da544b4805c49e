/*
 * Checks three services that keep global state: the random generator, the allocator's failure
 * switch and the fake clock. Each test therefore sets the seed, the armed failure or the time
 * before it reads a result.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/engine_alloc.h"
#include "core/engine_clock.h"
#include "core/engine_random.h"

TEST(EngineRandom, FollowsTheSampleGeneratorAndStaysInRange) {
  seedEngineRandom(1);
  // The C standard's sample generator seeded with 1 starts with these values.
  EXPECT_EQ(engineRandom(), 16838);
  EXPECT_EQ(engineRandom(), 5758);
  EXPECT_EQ(engineRandom(), 10113);
  seedEngineRandom(12345u * 67890u);
  for (int i = 0; i < 100000; ++i) {
    int r = engineRandom();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, kEngineRandomMax);
  }
}

TEST(EngineAlloc, FailsExactlyTheArmedAllocation) {
  failAllocation(2);
  void* first = engineMalloc(8);
  void* second = engineMalloc(8);
  void* third = engineMalloc(8);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  engineFree(first);
  engineFree(third);

  // With true, requests go on failing from the armed one until failAllocation(0) ends it.
  failAllocation(1, true);
  EXPECT_EQ(engineMalloc(8), nullptr);
  EXPECT_EQ(engineRealloc(nullptr, 8), nullptr);
  failAllocation(0);
  void* fine = engineCalloc(2, 4);
  EXPECT_NE(fine, nullptr);
  engineFree(fine);
}

TEST(EngineClock, FakeClockMovesOnlyWhenTold) {
  useFakeClock(100);
  EXPECT_EQ(engineTicks(), 100u);
  advanceFakeTicks(90);
  EXPECT_EQ(engineTicks(), 190u);
  // kNeverTicks is the largest tick value, so two steps from one below it land on 0.
  setFakeTicks(kNeverTicks - 1);
  advanceFakeTicks(2);
  EXPECT_EQ(engineTicks(), 0u);  // wraps like SDL_GetTicks
}
