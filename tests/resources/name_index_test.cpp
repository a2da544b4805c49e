#include "resources/name_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine_alloc.h"

namespace {

const char* nameAt(const void* owner, int index, size_t* length) {
  const std::string& name = (*static_cast<const std::vector<std::string>*>(owner))[index];
  *length = name.size();
  return name.data();
}

void indexAll(NameIndex* index, const std::vector<std::string>& names) {
  initNameIndex(index, &names, nameAt);
  for (const std::string& name : names) addIndexedName(index, name.data(), name.size());
}

// What a comparison of every entry in order answers.
int firstEqual(const std::vector<std::string>& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

// Duplicates, prefixes of each other, names differing only in letter case, the empty name,
// and names long enough to make the pool grow.
const std::string one = "images/long-name-01.png", two = "images/long-name-02.png";
const std::string longName(600, 'h'), longerName = longName + "x";
const std::vector<std::string> names = {"bg01.png", "a",  "ab",       "bg01.png", "",
                                        one,        "a",  longName,   "bg01.pn",  "BG01.png",
                                        one,        "ab", longerName, two};
const std::string missing = "images/long-name-03.png", longerY = longName + "y";
const std::vector<std::string> queries = {"bg01.png", "a",       "ab",       "",          one,
                                          two,        "bg01.pn", "BG01.png", "bg01.png ", "b",
                                          missing,    "abc",     longName,   longerName,  longerY};

TEST(NameIndex, AnswersAsAComparisonInOrderWithOrWithoutItsTable) {
  long before = allocationCount();
  NameIndex whole;
  indexAll(&whole, names);
  const long made = allocationCount() - before;
  EXPECT_EQ(whole.tableLost, 0);
  freeNameIndex(&whole);
  // The table, its doubling, the pool and its growth for the long names: without any one of
  // them the table is given up and the index compares instead.
  ASSERT_GE(made, 4);
  for (long failing = 0; failing <= made; ++failing) {
    SCOPED_TRACE(failing);
    failAllocation(failing);
    NameIndex index;
    indexAll(&index, names);
    failAllocation(0);
    EXPECT_EQ(index.tableLost != 0, failing != 0);
    for (const std::string& query : queries) {
      SCOPED_TRACE(query);
      EXPECT_EQ(findIndexedName(&index, query.c_str()), firstEqual(names, query));
    }
    EXPECT_EQ(findIndexedName(&index, nullptr), -1);
    freeNameIndex(&index);
  }
}

TEST(NameIndex, FindsEveryOneOfManyNames) {
  std::vector<std::string> many;
  for (int i = 0; i < 100000; ++i) many.push_back("ga/scene" + std::to_string(i) + ".png");
  many.push_back("ga/scene7.png");  // a late duplicate stays hidden behind the first
  NameIndex index;
  indexAll(&index, many);
  ASSERT_EQ(index.tableLost, 0);
  ASSERT_GT(index.slotCount, 2 * static_cast<int>(many.size()));
  for (int i = 0; i < 100000; ++i) {
    ASSERT_EQ(findIndexedName(&index, many[i].c_str()), i);
  }
  EXPECT_EQ(findIndexedName(&index, "ga/scene100000.png"), -1);
  EXPECT_EQ(findIndexedName(&index, "ga/scene.png"), -1);
  freeNameIndex(&index);
}

TEST(NameIndex, NoEntriesFindNothing) {
  NameIndex index;
  indexAll(&index, {});
  EXPECT_EQ(findIndexedName(&index, "a"), -1);
  EXPECT_EQ(findIndexedName(&index, ""), -1);
  freeNameIndex(&index);
}

}  // namespace
