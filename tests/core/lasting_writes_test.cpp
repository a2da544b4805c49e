#include "core/lasting_writes.h"

#include <gtest/gtest.h>

namespace {

int writes = 0;

// A write that, as a lost display can, ends up asking for the lasting write once more.
void writeAndAskAgain() {
  ++writes;
  writeWhatOutlivesThePlay();
}

}  // namespace

TEST(LastingWrites, RunOnceEvenWhenAskedAgainFromInside) {
  setLastingWrite(writeAndAskAgain);
  writeWhatOutlivesThePlay();
  writeWhatOutlivesThePlay();
  EXPECT_EQ(writes, 1);
  setLastingWrite(nullptr);
}
