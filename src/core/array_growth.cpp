// The capacity is worked out completely before anything is allocated, so every refusal (too
// large for an int, too many bytes for size_t) happens without touching the array; the new
// block and capacity are stored only once engineRealloc has succeeded. Allocation goes through
// engineRealloc so that the tests' failure injection reaches every growable array.
#include "core/array_growth.h"

#include <climits>
#include <cstdint>

#include "core/engine_alloc.h"

namespace {

// The doubled capacity that holds needed, or 0 when doubling would leave int range.
int doubledCapacity(int start, int needed) {
  int capacity = start;
  while (capacity < needed) {
    if (capacity > INT_MAX / 2) return 0;
    capacity *= 2;
  }
  return capacity;
}

}  // namespace

bool growArray(void** array, int* capacity, int needed, size_t elementSize, int firstCapacity) {
  if (needed <= *capacity) return true;
  int start = *capacity > 0 ? *capacity : firstCapacity;
  // A start of zero would never double and an element of no bytes is no array.
  if (start <= 0 || elementSize == 0) return false;
  int grown = doubledCapacity(start, needed);
  if (grown == 0) return false;
  if (static_cast<size_t>(grown) > SIZE_MAX / elementSize) return false;
  void* block = engineRealloc(*array, static_cast<size_t>(grown) * elementSize);
  if (!block) return false;
  *array = block;
  *capacity = grown;
  return true;
}
