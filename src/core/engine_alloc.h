// The engine's own allocation functions. Every container and record of the engine allocates
// through them, so that a test can make one chosen allocation fail and check that running out
// of memory is reported as a result, never as an abort.
#pragma once

#include <cstddef>

void* engineMalloc(size_t size);
void* engineCalloc(size_t count, size_t size);
void* engineRealloc(void* block, size_t size);
void engineFree(void* block);
// A copy of a NUL-terminated text, or null when memory is short.
char* engineStrdup(const char* text);

// Test hook: the nth allocation from now (1 = the next one) fails; 0 switches failures off.
// With persistent set, that allocation and every later one fail.
void failAllocation(long nth, bool persistent = false);
// Number of engine allocations made since the program started (for tests that count).
long allocationCount();
