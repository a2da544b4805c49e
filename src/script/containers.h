// The engine's three small containers: an append-only string list in one character pool, a
// string-keyed hash table whose entries hold one integer and one unowned pointer, and a
// growable pointer array with an optional element destroyer. Every operation that allocates
// reports failure through its result and leaves the previous contents intact.
#pragma once

struct StringList {
  char* pool;  // every string, NUL-terminated, back to back
  int poolUsed;
  int poolCapacity;  // 1024 at creation, tripling
  int* offsets;      // start of string i in pool
  int count;
  int offsetCapacity;  // 32 at creation, tripling
};

StringList* createStringList();
// Index of the new string, or -1 when growing failed.
[[nodiscard]] int stringListAppend(StringList* list, const char* text);
// The text, or null when index is out of range. Valid until the next growing append.
const char* stringListGet(const StringList* list, int index);
int stringListCount(const StringList* list);
void stringListClear(StringList* list);
// Keeps the first count strings and drops the rest; nothing happens when count is not below
// the list's count. The memory stays allocated.
void stringListTruncate(StringList* list, int count);
void destroyStringList(StringList* list);  // null is ignored

struct DictionaryEntry {
  int keyIndex;  // index of the key in keys
  int number;
  void* pointer;  // never owned by the dictionary
  int next;       // next entry of the same bucket chain, -1 at the end
};

struct Dictionary {
  int* buckets;  // first entry of each chain, -1 for none
  int bucketCount;
  DictionaryEntry* entries;
  int entryCapacity;
  int entryCount;
  StringList* keys;
};

Dictionary* createDictionary(int bucketCount, int entryCapacity);
// The entry of the key. Absent: null with lookupOnly set, else a new entry (number 0, pointer
// null), or null when insertion fails. Valid until the next insertion that grows the pool.
DictionaryEntry* dictionaryFind(Dictionary* dictionary, const char* key, bool lookupOnly);
void dictionaryClear(Dictionary* dictionary);
void destroyDictionary(Dictionary* dictionary);  // null is ignored
// The hash of a key: h = h * 31 + byte over its bytes, wrapping; its bucket is the hash
// modulo bucketCount.
unsigned dictionaryHash(const char* key);

inline int entryNumber(const DictionaryEntry* entry) { return entry->number; }
inline void setEntryNumber(DictionaryEntry* entry, int number) { entry->number = number; }
inline void* entryPointer(const DictionaryEntry* entry) { return entry->pointer; }
inline void setEntryPointer(DictionaryEntry* entry, void* pointer) { entry->pointer = pointer; }

using ElementDestroyer = void (*)(void* element);

struct PtrVector {
  ElementDestroyer destroyElement;  // set: the vector owns its elements
  void** items;
  int capacity;  // 4 at creation, doubling
  int count;
};

PtrVector* createPtrVector(ElementDestroyer destroyElement);
// The element, or null when growing failed (nothing added).
void* ptrVectorPush(PtrVector* vector, void* element);
// The index must be below the count.
void* ptrVectorGet(const PtrVector* vector, int index);
int ptrVectorCount(const PtrVector* vector);
void ptrVectorClear(PtrVector* vector);
void destroyPtrVector(PtrVector* vector);  // null is ignored
