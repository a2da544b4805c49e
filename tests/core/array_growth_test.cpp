/*
 * Checks growArray and growArrayOf from two sides: a table runs the capacity rule and its
 * refusals, and a second test shows that a failed allocation leaves the pointer, the capacity and
 * the contents alone. Both lean on global hooks of the allocator: allocationCount tells whether
 * memory was asked for, and failAllocation makes a chosen request fail.
 */
#include "core/array_growth.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>

#include "core/engine_alloc.h"

namespace {

struct GrowthCase {
  const char* what;
  int capacity;
  int needed;
  size_t elementSize;
  // Where doubling starts while the capacity is 0: with 4 here and 9 needed it goes 4, 8, 16.
  int firstCapacity;
  // Also true when there was room already; only the allocates column tells that from real growth.
  bool grows;         // the result
  int capacityAfter;  // capacity after the call
  bool allocates;     // whether an allocation is made at all
};

// The refusals are sizes no allocator could serve, so they must be caught before one is asked:
// the array is null in those rows and the allocation count must not move.
const GrowthCase growthCases[] = {
    {"first growth takes the first capacity", 0, 1, 4, 8, true, 8, true},
    {"first growth doubles the first capacity until it fits", 0, 9, 4, 4, true, 16, true},
    {"a full array doubles", 4, 5, 4, 2, true, 8, true},
    {"doubling goes on until it fits", 4, 33, 4, 2, true, 64, true},
    {"a power of two is an exact fit", 4, 16, 4, 2, true, 16, true},
    {"enough room grows nothing", 8, 8, 4, 2, true, 8, false},
    {"nothing needed grows nothing", 0, 0, 4, 2, true, 0, false},
    {"doubling past int range is refused", 1 << 30, (1 << 30) + 1, 1, 2, false, 1 << 30, false},
    {"a first capacity past int range is refused", 0, INT_MAX, 1, 1 << 30, false, 0, false},
    {"bytes past size_t are refused", 4, 8, SIZE_MAX / 4, 2, false, 4, false},
    {"a first capacity of zero is refused", 0, 1, 4, 0, false, 0, false},
};

TEST(GrowArray, FollowsTheDoublingRuleAndRefusesOverflow) {
  for (const GrowthCase& row : growthCases) {
    SCOPED_TRACE(row.what);
    void* array = nullptr;
    int capacity = row.capacity;
    bool real = row.grows && row.capacity > 0;
    if (real) array = engineMalloc(static_cast<size_t>(row.capacity) * row.elementSize);
    // Read after the set-up allocation, so that the difference counts only what growArray itself
    // asks for.
    long before = allocationCount();
    EXPECT_EQ(growArray(&array, &capacity, row.needed, row.elementSize, row.firstCapacity),
              row.grows);
    EXPECT_EQ(capacity, row.capacityAfter);
    EXPECT_EQ(allocationCount() - before, row.allocates ? 1 : 0);
    if (!row.grows) {
      EXPECT_EQ(array, nullptr);
    }
    engineFree(array);
  }
}

TEST(GrowArray, KeepsTheContentsAndAFailedAllocationChangesNothing) {
  int* numbers = nullptr;
  int capacity = 0;
  ASSERT_TRUE(growArrayOf(&numbers, &capacity, 4, 4));
  for (int i = 0; i < 4; ++i) numbers[i] = 10 + i;
  int* kept = numbers;

  // Arms the very next request, which is the one that growing from 4 to 8 has to make.
  failAllocation(1);
  EXPECT_FALSE(growArrayOf(&numbers, &capacity, 5, 4));
  EXPECT_EQ(numbers, kept);
  EXPECT_EQ(capacity, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(numbers[i], 10 + i);

  ASSERT_TRUE(growArrayOf(&numbers, &capacity, 5, 4));
  EXPECT_EQ(capacity, 8);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(numbers[i], 10 + i);
  engineFree(numbers);
}

}  // namespace
