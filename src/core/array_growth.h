// Growth of the engine's growable arrays. Every array that grows on demand grows through this
// one routine: it doubles from a first capacity until the request fits, refuses any size that
// would leave the range of an int capacity or of a byte count, and commits nothing unless the
// allocation succeeded, so a failed growth leaves the array exactly as it was.
//
// Three grow by a rule of their own, with the same care to commit nothing on failure:
// - a string list's pool and offset table (script/containers) triple until they are above the
//   request: the string list's own rule, whose capacities its tests hold it to;
// - an archive's name pool (resources/name_index) counts its capacity in size_t and may grow
//   to the 4 GiB that its records' 32-bit places address, past an int capacity;
// - the buffer an XML entry is read into (resources/xml_query) doubles its data but never
//   beyond the size the entry claims, plus one byte for the NUL.
#pragma once

#include <cstddef>

// Makes room for at least needed elements of elementSize bytes. When *capacity already holds
// needed, nothing happens. Otherwise the new capacity starts at *capacity (at firstCapacity
// when the array has none yet) and doubles until needed fits, and the array is reallocated
// with its contents kept. False, with *array and *capacity untouched, when the new capacity
// would leave int range, its bytes would leave size_t, or the allocation fails.
[[nodiscard]] bool growArray(void** array, int* capacity, int needed, size_t elementSize,
                             int firstCapacity);

// The same for an array of a known element type, so callers keep their typed pointers.
template <typename Element>
[[nodiscard]] bool growArrayOf(Element** array, int* capacity, int needed, int firstCapacity) {
  void* block = *array;
  // An array of pointers has pointers for elements, so sizeof(Element) is meant even then.
  if (!growArray(&block, capacity, needed, sizeof(Element),  // NOLINT(bugprone-sizeof-expression)
                 firstCapacity)) {
    return false;
  }
  *array = static_cast<Element*>(block);
  return true;
}
