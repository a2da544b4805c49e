// The three containers grow geometrically and never shrink. A string list keeps every string in
// one character pool that triples when full, plus an offset table that triples as well; a
// dictionary keeps its entries in one pool chained by indices from a bucket array that grows
// with the entries, so an insertion costs no allocation until the pool is full, when it
// doubles, or the chains grow long, when the buckets grow fourfold; a pointer vector
// doubles. Growth goes through engineRealloc and is committed to the record only after it
// succeeded, so a failed growth leaves the previous contents exactly as they were.
#include "script/containers.h"

#include <climits>
#include <cstring>

#include "core/array_growth.h"
#include "core/engine_alloc.h"

namespace {

constexpr int kInitialPool = 1024;
constexpr int kInitialOffsets = 32;
constexpr int kInitialItems = 4;

// Multiplies capacity by factor until it is above required; 0 when that would leave int range.
int grownCapacity(long long capacity, long long required, int factor) {
  do {
    capacity *= factor;
  } while (capacity <= required && capacity <= INT_MAX);
  return capacity > INT_MAX ? 0 : static_cast<int>(capacity);
}

// Makes room for required pool bytes; false when the pool could not grow.
bool reservePool(StringList* list, long long required) {
  if (required < list->poolCapacity) return true;
  int capacity = grownCapacity(list->poolCapacity, required, 3);
  if (capacity == 0) return false;
  char* pool = static_cast<char*>(engineRealloc(list->pool, static_cast<size_t>(capacity)));
  if (!pool) return false;
  list->pool = pool;
  list->poolCapacity = capacity;
  return true;
}

// Makes room for one more offset; false when the table could not grow.
bool reserveOffset(StringList* list) {
  if (list->count < list->offsetCapacity) return true;
  int capacity = grownCapacity(list->offsetCapacity, list->count, 3);
  if (capacity == 0) return false;
  void* grown = engineRealloc(list->offsets, sizeof(int) * static_cast<size_t>(capacity));
  if (!grown) return false;
  list->offsets = static_cast<int*>(grown);
  list->offsetCapacity = capacity;
  return true;
}

// Marks entries [from, to) as unused: zeroed, with no successor.
void resetEntries(DictionaryEntry* entries, int from, int to) {
  for (int i = from; i < to; ++i) {
    entries[i] = DictionaryEntry{0, 0, nullptr, -1};
  }
}

// Doubles the entry pool; false when it could not grow.
bool growEntries(Dictionary* dictionary) {
  int old = dictionary->entryCapacity;
  if (!growArrayOf(&dictionary->entries, &dictionary->entryCapacity, old + 1, old)) return false;
  resetEntries(dictionary->entries, old, dictionary->entryCapacity);
  return true;
}

// Once the chains grow longer than a few entries on average, the bucket array grows fourfold
// and every entry is chained anew, so that a look-up stays short however many keys a file
// brings (a million labels). The entries themselves do not move, so entry pointers stay valid;
// a failed allocation keeps the old buckets, which are still correct, only slower.
void growBuckets(Dictionary* dictionary) {
  if (dictionary->entryCount <= 4 * dictionary->bucketCount) return;
  if (dictionary->bucketCount > INT_MAX / 4) return;
  int count = dictionary->bucketCount * 4;
  auto* buckets = static_cast<int*>(engineMalloc(sizeof(int) * static_cast<size_t>(count)));
  if (!buckets) return;
  for (int i = 0; i < count; ++i) buckets[i] = -1;
  for (int i = 0; i < dictionary->entryCount; ++i) {
    DictionaryEntry& entry = dictionary->entries[i];
    const char* key = stringListGet(dictionary->keys, entry.keyIndex);
    auto bucket = static_cast<int>(dictionaryHash(key ? key : "") % static_cast<unsigned>(count));
    entry.next = buckets[bucket];
    buckets[bucket] = i;
  }
  engineFree(dictionary->buckets);
  dictionary->buckets = buckets;
  dictionary->bucketCount = count;
}

// The index of the key's entry, or -1 when the key is absent.
int findEntry(const Dictionary* dictionary, int bucket, const char* key) {
  for (int i = dictionary->buckets[bucket]; i != -1; i = dictionary->entries[i].next) {
    const char* text = stringListGet(dictionary->keys, dictionary->entries[i].keyIndex);
    if (text && std::strcmp(text, key) == 0) return i;
  }
  return -1;
}

}  // namespace

StringList* createStringList() {
  auto* list = static_cast<StringList*>(engineCalloc(1, sizeof(StringList)));
  if (!list) return nullptr;
  list->pool = static_cast<char*>(engineMalloc(kInitialPool));
  list->offsets = static_cast<int*>(engineMalloc(sizeof(int) * kInitialOffsets));
  if (!list->pool || !list->offsets) {
    destroyStringList(list);
    return nullptr;
  }
  list->poolCapacity = kInitialPool;
  list->offsetCapacity = kInitialOffsets;
  return list;
}

int stringListAppend(StringList* list, const char* text) {
  size_t length = std::strlen(text);
  long long required = static_cast<long long>(list->poolUsed) + static_cast<long long>(length) + 1;
  if (required > INT_MAX) return -1;
  // The text may lie inside the pool itself (a string of this list appended again), and the
  // pool may move while growing, so its place is remembered as an offset.
  bool inPool = text >= list->pool && text < list->pool + list->poolUsed;
  long long textOffset = inPool ? text - list->pool : 0;
  if (!reservePool(list, required) || !reserveOffset(list)) return -1;
  if (inPool) text = list->pool + textOffset;
  list->offsets[list->count] = list->poolUsed;
  std::memmove(list->pool + list->poolUsed, text, length + 1);
  list->poolUsed = static_cast<int>(required);
  return list->count++;
}

const char* stringListGet(const StringList* list, int index) {
  if (index < 0 || index >= list->count) return nullptr;
  return list->pool + list->offsets[index];
}

int stringListCount(const StringList* list) { return list->count; }

void stringListClear(StringList* list) {
  list->count = 0;
  list->poolUsed = 0;
}

void stringListTruncate(StringList* list, int count) {
  if (count < 0 || count >= list->count) return;
  list->count = count;
  list->poolUsed = list->offsets[count];
}

void destroyStringList(StringList* list) {
  if (!list) return;
  engineFree(list->pool);
  engineFree(list->offsets);
  engineFree(list);
}

unsigned dictionaryHash(const char* key) {
  unsigned h = 0;
  for (const unsigned char* b = reinterpret_cast<const unsigned char*>(key); *b; ++b) {
    h = h * 31u + *b;
  }
  return h;
}

Dictionary* createDictionary(int bucketCount, int entryCapacity) {
  // A table without buckets could place no key, and an empty pool could never double.
  if (bucketCount < 1 || entryCapacity < 1) return nullptr;
  auto* dictionary = static_cast<Dictionary*>(engineCalloc(1, sizeof(Dictionary)));
  if (!dictionary) return nullptr;
  dictionary->buckets =
      static_cast<int*>(engineMalloc(sizeof(int) * static_cast<size_t>(bucketCount)));
  dictionary->entries = static_cast<DictionaryEntry*>(
      engineMalloc(sizeof(DictionaryEntry) * static_cast<size_t>(entryCapacity)));
  dictionary->keys = dictionary->buckets && dictionary->entries ? createStringList() : nullptr;
  if (!dictionary->keys) {
    destroyDictionary(dictionary);
    return nullptr;
  }
  dictionary->bucketCount = bucketCount;
  dictionary->entryCapacity = entryCapacity;
  dictionaryClear(dictionary);
  return dictionary;
}

DictionaryEntry* dictionaryFind(Dictionary* dictionary, const char* key, bool lookupOnly) {
  int bucket =
      static_cast<int>(dictionaryHash(key) % static_cast<unsigned>(dictionary->bucketCount));
  int found = findEntry(dictionary, bucket, key);
  if (found != -1) return &dictionary->entries[found];
  if (lookupOnly) return nullptr;
  if (dictionary->entryCount == dictionary->entryCapacity && !growEntries(dictionary)) {
    return nullptr;
  }
  int keyIndex = stringListAppend(dictionary->keys, key);
  if (keyIndex < 0) return nullptr;
  int index = dictionary->entryCount++;
  dictionary->entries[index] = DictionaryEntry{keyIndex, 0, nullptr, dictionary->buckets[bucket]};
  dictionary->buckets[bucket] = index;  // the newest entry heads its chain
  growBuckets(dictionary);
  return &dictionary->entries[index];
}

void dictionaryClear(Dictionary* dictionary) {
  for (int i = 0; i < dictionary->bucketCount; ++i) dictionary->buckets[i] = -1;
  resetEntries(dictionary->entries, 0, dictionary->entryCapacity);
  dictionary->entryCount = 0;
  stringListClear(dictionary->keys);
}

void destroyDictionary(Dictionary* dictionary) {
  if (!dictionary) return;
  engineFree(dictionary->buckets);
  engineFree(dictionary->entries);
  destroyStringList(dictionary->keys);
  engineFree(dictionary);
}

PtrVector* createPtrVector(ElementDestroyer destroyElement) {
  auto* vector = static_cast<PtrVector*>(engineCalloc(1, sizeof(PtrVector)));
  if (!vector) return nullptr;
  vector->items = static_cast<void**>(engineMalloc(sizeof(void*) * kInitialItems));
  if (!vector->items) {
    engineFree(vector);
    return nullptr;
  }
  vector->destroyElement = destroyElement;
  vector->capacity = kInitialItems;
  return vector;
}

void* ptrVectorPush(PtrVector* vector, void* element) {
  if (!growArrayOf(&vector->items, &vector->capacity, vector->count + 1, kInitialItems)) {
    return nullptr;
  }
  vector->items[vector->count++] = element;
  return element;
}

void* ptrVectorGet(const PtrVector* vector, int index) { return vector->items[index]; }

int ptrVectorCount(const PtrVector* vector) { return vector->count; }

void ptrVectorClear(PtrVector* vector) {
  if (vector->destroyElement) {
    for (int i = 0; i < vector->count; ++i) vector->destroyElement(vector->items[i]);
  }
  vector->count = 0;
}

void destroyPtrVector(PtrVector* vector) {
  if (!vector) return;
  ptrVectorClear(vector);
  engineFree(vector->items);
  engineFree(vector);
}
