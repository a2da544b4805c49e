/*
 * Fills small backlogs and reads them back as plain strings, to pin down the order of entries, the
 * dropping of the oldest, the handling of repeats and the refusal to add when memory runs out.
 */
#include "player/backlog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine_alloc.h"

namespace {

std::vector<std::string> texts(const Backlog* backlog) {
  std::vector<std::string> out;
  for (int i = 0; i < backlogCount(backlog); ++i) {
    const BacklogEntry* entry = backlogEntry(backlog, i);
    out.push_back((entry->kind == BacklogChoice ? "> " : "") + std::string(entry->text));
  }
  return out;
}

TEST(Backlog, KeepsTheNewestEntriesOldestFirst) {
  Backlog* backlog = createBacklog(3);
  ASSERT_NE(backlog, nullptr);
  backlogAdd(backlog, BacklogMessage, "one");
  backlogAdd(backlog, BacklogMessage, "one");  // shown again after a load: kept once
  backlogAdd(backlog, BacklogChoice, "Go out");
  EXPECT_EQ(texts(backlog), (std::vector<std::string>{"one", "> Go out"}));
  backlogAdd(backlog, BacklogMessage, "two");
  // The backlog holds three, and "two" filled it, so this fourth entry pushes out "one".
  backlogAdd(backlog, BacklogMessage, "three");
  EXPECT_EQ(texts(backlog), (std::vector<std::string>{"> Go out", "two", "three"}));
  EXPECT_EQ(backlogEntry(backlog, 3), nullptr);
  EXPECT_EQ(backlogEntry(backlog, -1), nullptr);
  clearBacklog(backlog);
  EXPECT_EQ(backlogCount(backlog), 0);
  destroyBacklog(backlog);
}

TEST(Backlog, ShortMemoryAddsNothing) {
  Backlog* backlog = createBacklog(kBacklogCapacity);
  backlogAdd(backlog, BacklogMessage, "kept");
  failAllocation(1);
  // A failed add reports 1 and must leave the earlier entry untouched. The failure is switched off
  // again before the entries are read.
  EXPECT_EQ(backlogAdd(backlog, BacklogMessage, "lost"), 1);
  failAllocation(0);
  EXPECT_EQ(texts(backlog), (std::vector<std::string>{"kept"}));
  destroyBacklog(backlog);
  EXPECT_EQ(createBacklog(0), nullptr);
}

}  // namespace
