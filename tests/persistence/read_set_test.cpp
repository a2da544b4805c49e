/*
 * Tests a set of statement numbers grouped by file name, in memory and as an XML file. Each test
 * makes its own set, fills it with readSetAdd or loadReadSet, and checks it by total size and by
 * lookup. The save tests go through the file at kReadSetPath. Two tests switch on a forced
 * failure, of a save step or an allocation, which is global state and has to be switched off
 * again.
 */
#include "persistence/read_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/engine_alloc.h"
#include "persistence/save_file.h"
#include "support/files.h"

namespace {

// Frees the set when its pointer goes out of scope, also when a failed ASSERT leaves the test
// early.
struct SetDeleter {
  void operator()(ReadSet* set) const { destroyReadSet(set); }
};
using SetPtr = std::unique_ptr<ReadSet, SetDeleter>;

TEST(ReadSet, KeepsWhatWasReadPerFile) {
  SetPtr set(createReadSet());
  ASSERT_TRUE(set);
  // The 3 comes twice and the second add still returns 0, but it counts once: five statements here
  // and one for chapter2 make the size of 6 below.
  for (int statement : {5, 1, 3, 2, 3, 0}) EXPECT_EQ(readSetAdd(set.get(), "start", statement), 0);
  EXPECT_EQ(readSetAdd(set.get(), "chapter2", 7), 0);
  EXPECT_EQ(readSetSize(set.get()), 6);
  for (int statement : {0, 1, 2, 3, 5}) EXPECT_TRUE(readSetContains(set.get(), "start", statement));
  EXPECT_FALSE(readSetContains(set.get(), "start", 4));
  EXPECT_FALSE(readSetContains(set.get(), "start", 7));
  EXPECT_TRUE(readSetContains(set.get(), "chapter2", 7));
  EXPECT_FALSE(readSetContains(set.get(), "other", 0));
  EXPECT_EQ(readSetAdd(set.get(), "start", -1), 1);
}

TEST(ReadSet, IsWrittenAsRunsAndReadBack) {
  SetPtr set(createReadSet());
  for (int statement : {0, 1, 2, 5, 7, 8}) readSetAdd(set.get(), "start", statement);
  readSetAdd(set.get(), "a & b", 4);
  ASSERT_EQ(saveReadSet(set.get(), kReadSetPath), 0);
  std::string text = readFile(kReadSetPath);
  EXPECT_NE(text.find("<file name=\"start\">0-2 5 7-8</file>"), std::string::npos) << text;
  EXPECT_NE(text.find("<file name=\"a &amp; b\">4</file>"), std::string::npos) << text;

  SetPtr again(createReadSet());
  ASSERT_EQ(loadReadSet(again.get(), kReadSetPath), 0);
  EXPECT_EQ(readSetSize(again.get()), 7);
  EXPECT_TRUE(readSetContains(again.get(), "start", 8));
  EXPECT_TRUE(readSetContains(again.get(), "a & b", 4));
}

TEST(ReadSet, ABrokenOrHostileFileGivesWhatMakesSense) {
  struct Case {
    const char* document;
    int loaded;
    int size;
  };
  const Case cases[] = {
      {"not xml", 1, 0},
      {"<ReadSet><file>1-3</file><file name='s'>x</file></ReadSet>", 0, 0},
      {"<ReadSet><file name='s'>1-3 2 9-4 20</file></ReadSet>", 0, 3},  // stops at the disorder
      {"<ReadSet><file name='s'>0-2000000000</file></ReadSet>", 0, 0},  // beyond any file
      {"<ReadSet><file name='s'>-5</file></ReadSet>", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    writeFile(kReadSetPath, c.document);
    SetPtr set(createReadSet());
    // This entry must be gone after the load, even when the load returns 1: loading replaces what
    // the set held and does not merge into it.
    readSetAdd(set.get(), "old", 1);
    EXPECT_EQ(loadReadSet(set.get(), kReadSetPath), c.loaded);
    EXPECT_EQ(readSetSize(set.get()), c.size);
    EXPECT_FALSE(readSetContains(set.get(), "old", 1));
  }
  SetPtr set(createReadSet());
  EXPECT_EQ(loadReadSet(set.get(), "absent.xml"), 1);
}

// A run of a few bytes stands for a million statements, so a small file of many elements once
// took gigabytes: what is loaded is bounded over the whole file, four million statements, and
// the elements past that give nothing.
TEST(ReadSet, WhatALoadTakesIsBoundedOverAllItsFiles) {
  std::string document = "<ReadSet>";
  for (int i = 0; i < 300; ++i) {
    document += "<file name='f" + std::to_string(i) + "'>0-999999</file>";
  }
  // The elements f0 to f3 bring 1,000,000 statements each and use up the bound exactly, so even
  // the four statements of this last element find no room.
  document += "<file name='small'>0-3</file></ReadSet>";
  ASSERT_LT(document.size(), 12000u);
  writeFile(kReadSetPath, document);
  SetPtr set(createReadSet());
  ASSERT_EQ(loadReadSet(set.get(), kReadSetPath), 0);
  EXPECT_EQ(readSetSize(set.get()), 4000000);
  EXPECT_TRUE(readSetContains(set.get(), "f3", 999999));
  EXPECT_FALSE(readSetContains(set.get(), "f4", 0));
  EXPECT_FALSE(readSetContains(set.get(), "small", 0));
}

TEST(ReadSet, AFailedWriteKeepsThePreviousFile) {
  SetPtr set(createReadSet());
  readSetAdd(set.get(), "start", 1);
  ASSERT_EQ(saveReadSet(set.get(), kReadSetPath), 0);
  std::string before = readFile(kReadSetPath);
  // Now the set differs from the file, so a save that got through despite the failure would change
  // the bytes compared below.
  readSetAdd(set.get(), "start", 2);
  for (SaveFileStep step : {SaveStepWrite, SaveStepSync, SaveStepRename}) {
    failSaveFileStep(step);
    EXPECT_EQ(saveReadSet(set.get(), kReadSetPath), 1);
    failSaveFileStep(SaveStepNone);
    EXPECT_EQ(readFile(kReadSetPath), before);
  }
}

TEST(ReadSet, ShortMemoryLeavesTheSetAsItWas) {
  SetPtr set(createReadSet());
  readSetAdd(set.get(), "start", 1);
  // The first allocation from here on fails; adding under a new name needs one, so the add returns
  // 1.
  failAllocation(1);
  EXPECT_EQ(readSetAdd(set.get(), "other", 1), 1);
  failAllocation(0);
  EXPECT_EQ(readSetSize(set.get()), 1);
  EXPECT_FALSE(readSetContains(set.get(), "other", 1));
}

}  // namespace
