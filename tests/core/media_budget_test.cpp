// The budget of decoded media: each handle charged once, refunded once, and what is held never
// past the budget, across enough handles that the table grows and removals shift records.
#include "core/media_budget.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/engine_alloc.h"

namespace {

class MediaBudget : public ::testing::Test {
 protected:
  void TearDown() override { setMediaBudget(0); }
};

TEST_F(MediaBudget, ChargesEachHandleOnceAndRefundsItOnce) {
  setMediaBudget(1000);
  int a = 0, b = 0, c = 0;
  EXPECT_TRUE(chargeMedia(&a, 600));
  EXPECT_FALSE(chargeMedia(&a, 1));  // already charged
  EXPECT_FALSE(chargeMedia(&b, 401));
  EXPECT_FALSE(mediaWouldFit(401));
  EXPECT_TRUE(chargeMedia(&b, 400));
  EXPECT_EQ(mediaBytesLeft(), 0);
  EXPECT_FALSE(chargeMedia(&c, 1));
  EXPECT_TRUE(chargeMedia(&c, 0));
  EXPECT_FALSE(chargeMedia(nullptr, 0));
  EXPECT_TRUE(refundMedia(&a));
  EXPECT_FALSE(refundMedia(&a));
  EXPECT_EQ(mediaBytesHeld(), 400);
  EXPECT_TRUE(refundMedia(&b));
  EXPECT_TRUE(refundMedia(&c));
  EXPECT_EQ(mediaBytesHeld(), 0);
  EXPECT_FALSE(refundMedia(nullptr));
}

// Thousands of handles, refunded every third first and then the rest: every handle stays
// findable whatever was removed before it.
TEST_F(MediaBudget, KeepsEveryHandleFindableThroughGrowthAndRemovals) {
  std::vector<char> handles(5000);
  for (size_t i = 0; i < handles.size(); ++i) ASSERT_TRUE(chargeMedia(&handles[i], 3));
  EXPECT_EQ(mediaBytesHeld(), 15000);
  for (size_t i = 0; i < handles.size(); i += 3) ASSERT_TRUE(refundMedia(&handles[i]));
  for (size_t i = 0; i < handles.size(); ++i) {
    ASSERT_EQ(mediaCharged(&handles[i]), i % 3 != 0) << i;
  }
  for (size_t i = 0; i < handles.size(); ++i) {
    if (i % 3 != 0) {
      ASSERT_TRUE(refundMedia(&handles[i])) << i;
    }
  }
  EXPECT_EQ(mediaBytesHeld(), 0);
}

// Without memory for its record, a charge is refused and nothing is counted. The table lives as
// long as the program, so enough handles are charged that it must grow whatever came before.
TEST_F(MediaBudget, AChargeWithoutMemoryForItsRecordIsRefused) {
  std::vector<char> handles(20000);
  bool refused = false;
  for (size_t i = 0; i < handles.size(); ++i) {
    failAllocation(1);
    bool made = chargeMedia(&handles[i], 1);
    failAllocation(0);
    if (!made) {
      refused = true;
      EXPECT_FALSE(mediaCharged(&handles[i]));
      ASSERT_TRUE(chargeMedia(&handles[i], 1));
    }
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(mediaBytesHeld(), 20000);
  for (char& handle : handles) EXPECT_TRUE(refundMedia(&handle));
}

}  // namespace
