// Allocation goes straight to the C library; the only addition is the failure countdown that
// tests arm with failAllocation.
#include "core/engine_alloc.h"

#include <cstdlib>
#include <cstring>

#include "core/fault_countdown.h"

namespace {

FaultCountdown allocations = {};

// Counts one allocation and says whether it is to fail.
bool shouldFail() { return faultCountdownFires(&allocations); }

}  // namespace

void* engineMalloc(size_t size) { return shouldFail() ? nullptr : std::malloc(size ? size : 1); }

void* engineCalloc(size_t count, size_t size) {
  if (shouldFail()) return nullptr;
  return std::calloc(count ? count : 1, size ? size : 1);
}

void* engineRealloc(void* block, size_t size) {
  return shouldFail() ? nullptr : std::realloc(block, size ? size : 1);
}

void engineFree(void* block) { std::free(block); }

char* engineStrdup(const char* text) {
  size_t length = std::strlen(text);
  char* copy = static_cast<char*>(engineMalloc(length + 1));
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

void failAllocation(long nth, bool persistent) { armFaultCountdown(&allocations, nth, persistent); }

long allocationCount() { return allocations.count; }
