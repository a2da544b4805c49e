// The name index of an archive: a hash table from entry names to entry indices, filled while
// the archive is opened, so that finding an entry costs the same in an archive of a hundred
// entries as in one of a hundred thousand. The index answers exactly as a comparison over all
// entries in order would: the first entry of a name wins. When memory for the table runs
// short, the table is given up and a look-up compares entry after entry instead.
#pragma once

#include <cstddef>
#include <cstdint>

// The name of entry index inside owner: its first length bytes (the name needs no NUL).
using EntryNameAt = const char* (*)(const void* owner, int index, size_t* length);

struct NameIndexSlot {
  uint32_t hash;
  uint32_t record;  // offset of the name's record in the pool + 1; 0 marks an empty slot
};

struct NameIndex {
  const void* owner;
  EntryNameAt nameAt;  // how a look-up without the table reads the owner's names
  int count;           // entries added, which are the owner's entries 0 to count - 1
  int slotCount;       // a power of two above twice the names; 0 without a table
  int tableLost;       // set once the table was given up for lack of memory
  NameIndexSlot* slots;
  unsigned char* pool;  // per distinct name: its entry, its length and its bytes
  size_t poolUsed;
  size_t poolCapacity;
};

// An empty index of owner's entries, whose names nameAt reads.
void initNameIndex(NameIndex* index, const void* owner, EntryNameAt nameAt);
// Adds the owner's next entry (index count) under its name, the first length bytes of name.
void addIndexedName(NameIndex* index, const char* name, size_t length);
// The first entry whose name equals name byte for byte, or -1.
int findIndexedName(const NameIndex* index, const char* name);
void freeNameIndex(NameIndex* index);
