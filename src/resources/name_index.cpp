// The table is open addressing with linear probing over more than twice as many slots as
// there are names, so a probe sequence stays short; it doubles as names are added, which
// happens while the archive is scanned, each name while its owner has just read it. Each slot
// holds the name's hash and where its record lies in one pool: the entry's index, the name's
// length and a copy of its bytes. The copies keep a look-up away from the owner's own storage
// (a tar index keeps 512 bytes per member, of which the name is the first hundred), so that a
// look-up in a large archive touches two small places in memory, not one far apart in a large
// array. Doubling the table places every slot anew by its stored hash, without a name read.
//
// Names are entered in entry order and a name already present is not entered again, which
// is how the first entry of a name wins, as in a comparison from the first entry on.
#include "resources/name_index.h"

#include <cstring>

#include "core/engine_alloc.h"

namespace {

constexpr size_t kRecordHead = 2 * sizeof(uint32_t);  // the entry and the name's length
constexpr long long kFirstSlotCount = 16;
constexpr long long kMostSlots = 1LL << 30;
constexpr size_t kFirstPoolSize = 1024;

size_t recordSize(size_t length) { return kRecordHead + ((length + 3) & ~static_cast<size_t>(3)); }

uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

// Eight bytes at a time, the tail zero-filled; names are short, so this is mostly one or two
// multiplications and the final mix.
uint32_t hashName(const char* name, size_t length) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
  size_t done = 0;
  for (; done + 8 <= length; done += 8) {
    uint64_t word;
    std::memcpy(&word, name + done, 8);
    h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, name + done, length - done);
  return static_cast<uint32_t>(mix(h ^ tail));
}

struct Record {
  int entry;
  size_t length;
  const char* bytes;
};

Record recordAt(const NameIndex* index, uint32_t record) {
  const unsigned char* at = index->pool + record - 1;
  uint32_t head[2];
  std::memcpy(head, at, sizeof head);
  return Record{static_cast<int>(head[0]), head[1],
                reinterpret_cast<const char*>(at + kRecordHead)};
}

// The slot that holds the name, or else the empty slot where its probe sequence ends.
uint32_t probe(const NameIndex* index, const char* name, size_t length, uint32_t hash) {
  auto mask = static_cast<uint32_t>(index->slotCount - 1);
  for (uint32_t at = hash & mask;; at = (at + 1) & mask) {
    const NameIndexSlot& slot = index->slots[at];
    if (slot.record == 0) return at;
    if (slot.hash != hash) continue;
    Record record = recordAt(index, slot.record);
    if (record.length == length && std::memcmp(record.bytes, name, length) == 0) return at;
  }
}

// Room in the pool for one more record of a name of length bytes; false when it cannot grow.
bool reservePool(NameIndex* index, size_t length) {
  size_t needed = index->poolUsed + recordSize(length);
  // Every record's place must fit a slot's 32 bits.
  if (needed >= UINT32_MAX) return false;
  if (needed <= index->poolCapacity) return true;
  size_t capacity = index->poolCapacity > 0 ? index->poolCapacity : kFirstPoolSize;
  while (capacity < needed) capacity *= 2;
  auto* grown = static_cast<unsigned char*>(engineRealloc(index->pool, capacity));
  if (!grown) return false;
  index->pool = grown;
  index->poolCapacity = capacity;
  return true;
}

// Room for one more name at under half the slots, doubling the table (and placing every slot
// anew by its stored hash) when it would fill beyond that; false when it cannot grow.
bool reserveSlots(NameIndex* index) {
  if (2 * (static_cast<long long>(index->count) + 1) < index->slotCount) return true;
  long long grown = index->slotCount > 0 ? 2LL * index->slotCount : kFirstSlotCount;
  if (grown > kMostSlots) return false;
  auto* slots =
      static_cast<NameIndexSlot*>(engineCalloc(static_cast<size_t>(grown), sizeof(NameIndexSlot)));
  if (!slots) return false;
  auto mask = static_cast<uint32_t>(grown - 1);
  for (int i = 0; i < index->slotCount; ++i) {
    const NameIndexSlot& slot = index->slots[i];
    if (slot.record == 0) continue;
    uint32_t at = slot.hash & mask;
    while (slots[at].record != 0) at = (at + 1) & mask;
    slots[at] = slot;
  }
  engineFree(index->slots);
  index->slots = slots;
  index->slotCount = static_cast<int>(grown);
  return true;
}

// Enters the name of entry index count; false when memory for it is short.
bool insertName(NameIndex* index, const char* name, size_t length) {
  if (!reserveSlots(index)) return false;
  uint32_t hash = hashName(name, length);
  NameIndexSlot& slot = index->slots[probe(index, name, length, hash)];
  if (slot.record != 0) return true;  // an earlier entry has the name
  if (!reservePool(index, length)) return false;
  uint32_t head[2] = {static_cast<uint32_t>(index->count), static_cast<uint32_t>(length)};
  unsigned char* record = index->pool + index->poolUsed;
  std::memcpy(record, head, sizeof head);
  std::memcpy(record + kRecordHead, name, length);
  slot = NameIndexSlot{hash, static_cast<uint32_t>(index->poolUsed + 1)};
  index->poolUsed += recordSize(length);
  return true;
}

void dropTable(NameIndex* index) {
  engineFree(index->slots);
  engineFree(index->pool);
  index->slots = nullptr;
  index->pool = nullptr;
  index->slotCount = 0;
  index->poolUsed = 0;
  index->poolCapacity = 0;
}

int findByComparing(const NameIndex* index, const char* name) {
  size_t length = std::strlen(name);
  for (int i = 0; i < index->count; ++i) {
    size_t entryLength = 0;
    const char* entryName = index->nameAt(index->owner, i, &entryLength);
    if (entryLength == length && std::memcmp(entryName, name, length) == 0) return i;
  }
  return -1;
}

}  // namespace

void initNameIndex(NameIndex* index, const void* owner, EntryNameAt nameAt) {
  *index = NameIndex{owner, nameAt, 0, 0, 0, nullptr, nullptr, 0, 0};
}

void addIndexedName(NameIndex* index, const char* name, size_t length) {
  if (!index->tableLost && !insertName(index, name, length)) {
    dropTable(index);
    index->tableLost = 1;
  }
  index->count++;
}

int findIndexedName(const NameIndex* index, const char* name) {
  if (!name) return -1;
  if (index->tableLost) return findByComparing(index, name);
  if (index->slotCount == 0) return -1;
  size_t length = std::strlen(name);
  uint32_t hash = hashName(name, length);
  const NameIndexSlot& slot = index->slots[probe(index, name, length, hash)];
  return slot.record == 0 ? -1 : recordAt(index, slot.record).entry;
}

void freeNameIndex(NameIndex* index) { dropTable(index); }
