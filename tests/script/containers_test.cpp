/*
 * Exercises the script engine's string list, dictionary and pointer vector through their plain
 * functions, and reads their public fields to check capacities, chain links and byte counts that
 * the functions do not report. Most tests hold the container in a smart pointer that calls its
 * destroy function, fill it past a growth threshold, then read everything back. Memory shortage is
 * simulated by arming failAllocation just before the call under test; the armed failure hits once,
 * so later calls allocate normally again. The dictionary tests also rely on the string list's
 * limits, since keys are stored in such a list.
 */
#include "script/containers.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/engine_alloc.h"

namespace {

// Being the deleter of a unique_ptr, this also runs when a failed ASSERT returns from the test
// early, and it is not called for a null pointer, so a failed creation needs no special handling.
struct ListDeleter {
  void operator()(StringList* list) const { destroyStringList(list); }
};
struct DictionaryDeleter {
  void operator()(Dictionary* dictionary) const { destroyDictionary(dictionary); }
};
struct VectorDeleter {
  void operator()(PtrVector* vector) const { destroyPtrVector(vector); }
};
using ListPtr = std::unique_ptr<StringList, ListDeleter>;
using DictionaryPtr = std::unique_ptr<Dictionary, DictionaryDeleter>;
using VectorPtr = std::unique_ptr<PtrVector, VectorDeleter>;

}  // namespace

TEST(StringList, AppendsAndGetsInOrder) {
  ListPtr list(createStringList());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->poolCapacity, 1024);
  EXPECT_EQ(list->offsetCapacity, 32);
  EXPECT_EQ(stringListAppend(list.get(), "alpha"), 0);
  // An empty string is a real element with its own index, so reading it gives "" while an index
  // outside 0..count-1 gives null.
  EXPECT_EQ(stringListAppend(list.get(), ""), 1);
  EXPECT_EQ(list->poolUsed, 7);  // the empty text costs its NUL only
  EXPECT_EQ(stringListAppend(list.get(), "gamma"), 2);
  EXPECT_STREQ(stringListGet(list.get(), 0), "alpha");
  EXPECT_STREQ(stringListGet(list.get(), 1), "");
  EXPECT_STREQ(stringListGet(list.get(), 2), "gamma");
  EXPECT_EQ(stringListGet(list.get(), -1), nullptr);
  EXPECT_EQ(stringListGet(list.get(), 3), nullptr);
  EXPECT_EQ(stringListCount(list.get()), 3);
}

// The pool grows as soon as the bytes needed reach the capacity, not only when they exceed it.
// 1001 + 22 = 1023 stays within 1024, but one more NUL makes 1024 and triples the pool to 3072.
TEST(StringList, AppendReachingTheCapacityTriplesThePool) {
  ListPtr list(createStringList());
  ASSERT_TRUE(list);
  std::string filler(1000, 'x');
  ASSERT_EQ(stringListAppend(list.get(), filler.c_str()), 0);  // 1001 bytes used
  std::string below(21, 'y');                                  // needs 1023: still fits
  ASSERT_EQ(stringListAppend(list.get(), below.c_str()), 1);
  EXPECT_EQ(list->poolCapacity, 1024);
  ASSERT_EQ(stringListAppend(list.get(), ""), 2);  // needs exactly 1024
  EXPECT_EQ(list->poolCapacity, 3072);
  EXPECT_EQ(stringListGet(list.get(), 0), filler);
  EXPECT_EQ(stringListGet(list.get(), 1), below);

  std::string big(10000, 'z');  // 3072 * 3 is still too small, so it triples twice
  ASSERT_EQ(stringListAppend(list.get(), big.c_str()), 3);
  // The 1024 bytes in use plus 10001 make 11025. Tripling 3072 gives 9216, which is too small, and
  // tripling again gives 27648.
  EXPECT_EQ(list->poolCapacity, 27648);
  EXPECT_GT(list->poolCapacity, list->poolUsed);
}

TEST(StringList, OffsetsTripleAndClearKeepsCapacity) {
  ListPtr list(createStringList());
  ASSERT_TRUE(list);
  // The offset table starts with 32 places, so the 33rd append is the one that triples it to 96.
  for (int i = 0; i < 33; ++i)
    ASSERT_EQ(stringListAppend(list.get(), std::to_string(i).c_str()), i);
  EXPECT_EQ(list->offsetCapacity, 96);
  EXPECT_STREQ(stringListGet(list.get(), 32), "32");
  stringListClear(list.get());
  EXPECT_EQ(stringListCount(list.get()), 0);
  EXPECT_EQ(stringListGet(list.get(), 0), nullptr);
  EXPECT_EQ(list->offsetCapacity, 96);
  EXPECT_EQ(stringListAppend(list.get(), "again"), 0);
}

TEST(StringList, AppendingOneOfItsOwnStringsSurvivesTheMove) {
  ListPtr list(createStringList());
  ASSERT_TRUE(list);
  std::string text(600, 'q');
  ASSERT_EQ(stringListAppend(list.get(), text.c_str()), 0);
  // The first copy takes 601 bytes and a second would need 1202, so the pool must grow while the
  // source text lies inside it. The append has to copy from the text's new place, or from a block
  // that is still alive.
  ASSERT_EQ(stringListAppend(list.get(), stringListGet(list.get(), 0)), 1);  // grows the pool
  EXPECT_EQ(stringListGet(list.get(), 1), text);
}

TEST(StringList, FailedGrowthKeepsEverything) {
  ListPtr list(createStringList());
  ASSERT_TRUE(list);
  // This leaves 1021 bytes used; "four" needs 5 more, which makes 1026 and forces the growth that
  // is about to fail.
  std::string filler(1020, 'x');
  ASSERT_EQ(stringListAppend(list.get(), filler.c_str()), 0);
  failAllocation(1);
  EXPECT_EQ(stringListAppend(list.get(), "four"), -1);  // the pool cannot grow
  EXPECT_EQ(stringListCount(list.get()), 1);
  EXPECT_EQ(list->poolCapacity, 1024);
  EXPECT_EQ(stringListGet(list.get(), 0), filler);

  stringListClear(list.get());
  // These strings take 64 bytes of the pool but fill all 32 offsets, so the next append allocates
  // for the offsets alone.
  for (int i = 0; i < 32; ++i) ASSERT_EQ(stringListAppend(list.get(), "s"), i);
  failAllocation(1);
  EXPECT_EQ(stringListAppend(list.get(), "t"), -1);  // the offsets cannot grow
  EXPECT_EQ(stringListCount(list.get()), 32);
  EXPECT_EQ(list->offsetCapacity, 32);
  EXPECT_STREQ(stringListGet(list.get(), 31), "s");
  // The same append succeeds once memory is back, and takes index 32: the failed attempt used up
  // no index.
  EXPECT_EQ(stringListAppend(list.get(), "t"), 32);
}

TEST(StringList, CreateFailsCleanlyAtEveryAllocation) {
  for (int nth = 1; nth <= 3; ++nth) {
    failAllocation(nth);
    EXPECT_EQ(createStringList(), nullptr) << nth;  // the leak checker sees the rest
  }
}

TEST(Dictionary, HashIsTimes31PlusByteWrapping) {
  // 'a' is 97 and 'b' is 98, so the hash is 97 * 31 + 98 = 3105, which falls into bucket 5 of 100.
  EXPECT_EQ(dictionaryHash("ab"), 3105u);
  EXPECT_EQ(dictionaryHash("ab") % 100, 5u);
  EXPECT_EQ(dictionaryHash(""), 0u);
  // Bytes above 127 count as 0..255 and the sum wraps modulo 2^32.
  EXPECT_EQ(dictionaryHash("\xff"), 255u);
  // Unwrapped, the sum would be 3333155033721920; this is its remainder modulo 2^32.
  EXPECT_EQ(dictionaryHash("zzzzzzzzzz"), 2713988160u);

  DictionaryPtr dictionary(createDictionary(100, 100));
  ASSERT_TRUE(dictionary);
  DictionaryEntry* ab = dictionaryFind(dictionary.get(), "ab", false);
  DictionaryEntry* empty = dictionaryFind(dictionary.get(), "", false);
  ASSERT_TRUE(ab && empty);
  // A bucket holds the index of an entry, not a hash or a pointer: "ab" was inserted first and is
  // entry 0, the empty key is entry 1.
  EXPECT_EQ(dictionary->buckets[5], 0);
  EXPECT_EQ(dictionary->buckets[0], 1);
}

TEST(Dictionary, FindsInsertsAndNeverInsertsOnLookup) {
  DictionaryPtr dictionary(createDictionary(100, 100));
  ASSERT_TRUE(dictionary);
  // The last argument selects a pure look-up: true gives null for a missing key, false inserts the
  // key with number 0 and a null pointer.
  EXPECT_EQ(dictionaryFind(dictionary.get(), "score", true), nullptr);
  EXPECT_EQ(dictionary->entryCount, 0);
  DictionaryEntry* score = dictionaryFind(dictionary.get(), "score", false);
  ASSERT_TRUE(score);
  EXPECT_EQ(entryNumber(score), 0);
  EXPECT_EQ(entryPointer(score), nullptr);
  int marker = 0;
  setEntryNumber(score, 42);
  setEntryPointer(score, &marker);
  EXPECT_EQ(dictionaryFind(dictionary.get(), "score", false), score);
  EXPECT_EQ(dictionaryFind(dictionary.get(), "score", true), score);
  EXPECT_EQ(dictionaryFind(dictionary.get(), "Score", true), nullptr);  // case matters
  EXPECT_EQ(entryNumber(score), 42);
  EXPECT_EQ(entryPointer(score), &marker);
  EXPECT_EQ(dictionary->entryCount, 1);
}

TEST(Dictionary, SharedBucketChainsNewestFirst) {
  DictionaryPtr dictionary(createDictionary(1, 4));  // every key in one chain
  ASSERT_TRUE(dictionary);
  const char* keys[] = {"one", "two", "three"};
  for (int i = 0; i < 3; ++i)
    setEntryNumber(dictionaryFind(dictionary.get(), keys[i], false), i + 1);
  // A new entry becomes the head of its chain and links to the former head, so the indices run 2,
  // 1, 0 and end at -1.
  EXPECT_EQ(dictionary->buckets[0], 2);
  EXPECT_EQ(dictionary->entries[2].next, 1);
  EXPECT_EQ(dictionary->entries[1].next, 0);
  EXPECT_EQ(dictionary->entries[0].next, -1);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(entryNumber(dictionaryFind(dictionary.get(), keys[i], true)), i + 1);
}

// A file of a million labels must not make each look-up walk a chain of thousands: once the
// chains average more than four entries the buckets grow, and every entry stays where it was.
TEST(Dictionary, LongChainsMakeTheBucketsGrowAndKeepEveryEntry) {
  DictionaryPtr dictionary(createDictionary(1, 4));
  ASSERT_TRUE(dictionary);
  DictionaryEntry* first = dictionaryFind(dictionary.get(), "key0", false);
  // The value 7 differs from the 0 of a fresh entry, so the check at the end cannot pass on an
  // entry that was lost and made anew. That check looks the key up again, because the entry pool
  // grows in between and this pointer may no longer hold.
  setEntryNumber(first, 7);
  for (int i = 1; i < 100000; ++i) {
    std::string key = "key" + std::to_string(i);
    setEntryNumber(dictionaryFind(dictionary.get(), key.c_str(), false), i);
  }
  EXPECT_GE(dictionary->bucketCount, 100000 / 4);
  EXPECT_EQ(dictionary->entryCount, 100000);
  for (int i = 1; i < 100000; i += 997) {
    std::string key = "key" + std::to_string(i);
    ASSERT_EQ(entryNumber(dictionaryFind(dictionary.get(), key.c_str(), true)), i);
  }
  EXPECT_EQ(entryNumber(dictionaryFind(dictionary.get(), "key0", true)), 7);
  EXPECT_EQ(dictionaryFind(dictionary.get(), "key100000", true), nullptr);
}

TEST(Dictionary, The101stKeyDoublesThePoolAndKeepsEveryValue) {
  DictionaryPtr dictionary(createDictionary(100, 100));
  ASSERT_TRUE(dictionary);
  for (int i = 0; i < 101; ++i) {
    DictionaryEntry* entry =
        dictionaryFind(dictionary.get(), ("v" + std::to_string(i)).c_str(), false);
    ASSERT_TRUE(entry) << i;
    setEntryNumber(entry, i * 7);
    // Inserts 0 to 99 fit the first pool; the one with i = 100 doubles it.
    EXPECT_EQ(dictionary->entryCapacity, i < 100 ? 100 : 200);
  }
  // The added half must be initialised too: each unused entry carries the end-of-chain mark and a
  // zero number.
  for (int i = 101; i < 200; ++i) {
    EXPECT_EQ(dictionary->entries[i].next, -1);
    EXPECT_EQ(dictionary->entries[i].number, 0);
  }
  // Looking up without inserting matters here, as a lost key then shows as null instead of coming
  // back as a new entry.
  for (int i = 0; i < 101; ++i) {
    DictionaryEntry* entry =
        dictionaryFind(dictionary.get(), ("v" + std::to_string(i)).c_str(), true);
    ASSERT_TRUE(entry) << i;
    EXPECT_EQ(entryNumber(entry), i * 7);
  }
}

TEST(Dictionary, ClearForgetsKeysAndKeepsCapacity) {
  DictionaryPtr dictionary(createDictionary(10, 2));
  ASSERT_TRUE(dictionary);
  for (const char* key : {"a", "b", "c"})
    setEntryNumber(dictionaryFind(dictionary.get(), key, false), 9);
  ASSERT_EQ(dictionary->entryCapacity, 4);
  dictionaryClear(dictionary.get());
  EXPECT_EQ(dictionary->entryCapacity, 4);
  EXPECT_EQ(dictionary->entryCount, 0);
  for (const char* key : {"a", "b", "c"})
    EXPECT_EQ(dictionaryFind(dictionary.get(), key, true), nullptr);
  // The pool's slots held 9 before the clear, so a reused one must come back with number 0 and no
  // link to a former chain.
  DictionaryEntry* fresh = dictionaryFind(dictionary.get(), "b", false);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(entryNumber(fresh), 0);
  EXPECT_EQ(fresh->next, -1);
}

TEST(Dictionary, FailedInsertionKeepsTheFormerEntries) {
  DictionaryPtr dictionary(createDictionary(100, 2));
  ASSERT_TRUE(dictionary);
  setEntryNumber(dictionaryFind(dictionary.get(), "x", false), 1);
  setEntryNumber(dictionaryFind(dictionary.get(), "y", false), 2);
  failAllocation(1);  // the entry pool cannot double
  EXPECT_EQ(dictionaryFind(dictionary.get(), "z", false), nullptr);
  EXPECT_EQ(dictionary->entryCapacity, 2);
  EXPECT_EQ(dictionaryFind(dictionary.get(), "z", true), nullptr);

  // The key list cannot grow: fill its pool so that the next key needs a bigger one.
  DictionaryPtr wide(createDictionary(100, 100));
  ASSERT_TRUE(wide);
  // With its NUL this key takes 1021 of the key list's 1024 bytes, and "second" needs 7 more. The
  // entry pool still has 99 free places, so the failure strikes the key list and must leave no
  // half-made entry behind.
  std::string longKey(1020, 'k');
  setEntryNumber(dictionaryFind(wide.get(), longKey.c_str(), false), 5);
  failAllocation(1);
  EXPECT_EQ(dictionaryFind(wide.get(), "second", false), nullptr);
  EXPECT_EQ(wide->entryCount, 1);
  EXPECT_EQ(dictionaryFind(wide.get(), "second", true), nullptr);
  EXPECT_EQ(entryNumber(dictionaryFind(wide.get(), longKey.c_str(), true)), 5);
  for (const char* key : {"x", "y"})
    EXPECT_NE(dictionaryFind(dictionary.get(), key, true), nullptr);
}

TEST(Dictionary, CreateFailsCleanlyAtEveryAllocation) {
  for (int nth = 1; nth <= 6; ++nth) {
    failAllocation(nth);
    EXPECT_EQ(createDictionary(100, 100), nullptr) << nth;
  }
  // The bucket is the hash modulo the bucket count, so a dictionary without buckets cannot work
  // and is refused.
  EXPECT_EQ(createDictionary(0, 10), nullptr);
}

namespace {
// The destroyer receives only the element, so its record lives at file scope, and a test that
// reads it has to empty it first.
std::vector<int> destroyed;
void recordDestroyed(void* element) { destroyed.push_back(*static_cast<int*>(element)); }
}  // namespace

TEST(PtrVector, DoublesAndDestroysInOrder) {
  destroyed.clear();
  int values[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  VectorPtr vector(createPtrVector(recordDestroyed));
  ASSERT_TRUE(vector);
  EXPECT_EQ(vector->capacity, 4);
  for (int& value : values) ASSERT_EQ(ptrVectorPush(vector.get(), &value), &value);
  // Nine elements take the capacity from 4 through 8 to 16.
  EXPECT_EQ(vector->capacity, 16);
  EXPECT_EQ(ptrVectorCount(vector.get()), 9);
  EXPECT_EQ(ptrVectorGet(vector.get(), 8), &values[8]);
  ptrVectorClear(vector.get());
  EXPECT_EQ(destroyed, std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(vector->capacity, 16);
  // Without this push the record would still end with 8; the 3 at its end proves that destroying
  // the vector also destroys the elements left in it.
  ASSERT_EQ(ptrVectorPush(vector.get(), &values[3]), &values[3]);
  vector.reset();
  EXPECT_EQ(destroyed.back(), 3);
}

TEST(PtrVector, WithoutDestroyerClearOnlyResetsAndFailedPushAddsNothing) {
  int a = 1;
  VectorPtr vector(createPtrVector(nullptr));
  ASSERT_TRUE(vector);
  // The same pointer may be stored repeatedly; four of them fill the first capacity, so the fifth
  // push has to grow and fails with null.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(ptrVectorPush(vector.get(), &a));
  failAllocation(1);
  EXPECT_EQ(ptrVectorPush(vector.get(), &a), nullptr);
  EXPECT_EQ(ptrVectorCount(vector.get()), 4);
  EXPECT_EQ(vector->capacity, 4);
  ptrVectorClear(vector.get());
  EXPECT_EQ(ptrVectorCount(vector.get()), 0);
  EXPECT_EQ(a, 1);
}

TEST(StringList, TruncateKeepsTheFirstStringsAndReusesTheirPool) {
  StringList* list = createStringList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(stringListAppend(list, "one"), 0);
  ASSERT_EQ(stringListAppend(list, "two"), 1);
  ASSERT_EQ(stringListAppend(list, "three"), 2);
  stringListTruncate(list, 5);  // not below the count: nothing happens
  EXPECT_EQ(stringListCount(list), 3);
  stringListTruncate(list, 1);
  EXPECT_EQ(stringListCount(list), 1);
  // The pool is cut back to the end of the last string kept, here "one" and its NUL, so the next
  // append overwrites "two".
  EXPECT_EQ(list->poolUsed, 4);
  EXPECT_EQ(stringListGet(list, 1), nullptr);
  EXPECT_EQ(stringListAppend(list, "again"), 1);
  EXPECT_STREQ(stringListGet(list, 0), "one");
  EXPECT_STREQ(stringListGet(list, 1), "again");
  destroyStringList(list);
}
