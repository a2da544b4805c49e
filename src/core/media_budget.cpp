// The budget keeps one record per charged handle in an open-addressing table keyed by the
// handle's address, so that a picture that many layers share is charged once and a refund
// finds what was charged without asking the handle's owner. The table doubles when half full
// and a removal shifts the records after it back, so no tombstones pile up. Only the main
// thread loads and frees media, so nothing here is locked.
#include "core/media_budget.h"

#include <cstdint>

#include "core/engine_alloc.h"

namespace {

struct Charge {
  const void* handle;  // null: a free slot
  long long bytes;
};

constexpr int kFirstSlots = 64;  // a power of two

Charge* slots = nullptr;
int slotCount = 0;
int charged = 0;
long long held = 0;
long long budget = kMediaBudget;

unsigned slotOf(const void* handle, int count) {
  auto value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
  value ^= value >> 33;
  value *= 0xff51afd7ed558ccdULL;
  value ^= value >> 33;
  return static_cast<unsigned>(value) & static_cast<unsigned>(count - 1);
}

// The slot holding the handle, or the free slot where it would go.
int findSlot(const Charge* table, int count, const void* handle) {
  unsigned slot = slotOf(handle, count);
  while (table[slot].handle && table[slot].handle != handle) {
    slot = (slot + 1) & static_cast<unsigned>(count - 1);
  }
  return static_cast<int>(slot);
}

// Room for one more record with the table at most half full. False when memory is short.
bool makeRoom() {
  if (slotCount > 0 && (charged + 1) * 2 <= slotCount) return true;
  int count = slotCount > 0 ? slotCount * 2 : kFirstSlots;
  if (count <= slotCount) return false;
  auto* table = static_cast<Charge*>(engineCalloc(static_cast<size_t>(count), sizeof(Charge)));
  if (!table) return false;
  for (int i = 0; i < slotCount; ++i) {
    if (slots[i].handle) table[findSlot(table, count, slots[i].handle)] = slots[i];
  }
  engineFree(slots);
  slots = table;
  slotCount = count;
  return true;
}

// Empties the slot and moves back the records of its run that would no longer be found.
void removeSlot(int hole) {
  auto mask = static_cast<unsigned>(slotCount - 1);
  slots[hole] = Charge{nullptr, 0};
  for (unsigned next = (static_cast<unsigned>(hole) + 1) & mask; slots[next].handle;
       next = (next + 1) & mask) {
    unsigned home = slotOf(slots[next].handle, slotCount);
    // The record stays when its home lies cyclically after the hole, up to where it sits.
    unsigned fromHome = (next - home) & mask;
    unsigned fromHole = (next - static_cast<unsigned>(hole)) & mask;
    if (fromHome < fromHole) continue;
    slots[hole] = slots[next];
    slots[next] = Charge{nullptr, 0};
    hole = static_cast<int>(next);
  }
}

}  // namespace

bool mediaWouldFit(long long bytes) { return bytes >= 0 && bytes <= mediaBytesLeft(); }

long long mediaBytesLeft() { return held >= budget ? 0 : budget - held; }

long long mediaBytesHeld() { return held; }

long long mediaBudget() { return budget; }

bool chargeMedia(const void* handle, long long bytes) {
  if (!handle || !mediaWouldFit(bytes) || mediaCharged(handle)) return false;
  if (!makeRoom()) return false;
  slots[findSlot(slots, slotCount, handle)] = Charge{handle, bytes};
  ++charged;
  held += bytes;
  return true;
}

bool refundMedia(const void* handle) {
  if (!handle || slotCount == 0) return false;
  int slot = findSlot(slots, slotCount, handle);
  if (!slots[slot].handle) return false;
  held -= slots[slot].bytes;
  --charged;
  removeSlot(slot);
  return true;
}

bool mediaCharged(const void* handle) {
  if (!handle || slotCount == 0) return false;
  return slots[findSlot(slots, slotCount, handle)].handle != nullptr;
}

void setMediaBudget(long long replacement) {
  budget = replacement > 0 ? replacement : kMediaBudget;
}
