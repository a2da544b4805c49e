// A memory archive is a copy of the caller's entry table over borrowed buffers. Opening an
// entry only points the state at its bytes; every entry operation then works on that pointer,
// its length and a position, with the tar source's rules: getChar stops at the size, seek is
// clamped to 0..size, and atEnd is true as soon as the position reaches the size.
//
// A read whose last item would run past the end cannot borrow bytes from beyond the buffer, as
// the tar source reads on into the file, so it follows the stream library's rule instead: the
// bytes that are there are delivered and consumed, and only complete items are counted. With
// no entry open the entry operations answer as an empty, exhausted entry.
#include "resources/memory_source.h"

#include <cstring>

#include "core/engine_alloc.h"
#include "resources/archive.h"

namespace {

MemorySource* stateOf(Archive* archive) { return static_cast<MemorySource*>(archive->state); }

int memoryFindEntry(Archive* archive, const char* name) {
  MemorySource* source = stateOf(archive);
  if (!name) return -1;
  for (int i = 0; i < source->count; ++i) {
    if (std::strcmp(source->entries[i].name, name) == 0) return i;
  }
  return -1;
}

int memoryOpenEntryAt(Archive* archive, int index) {
  MemorySource* source = stateOf(archive);
  if (index < 0 || index >= source->count) return ArchiveNoEntry;
  if (source->openIndex != -1) return ArchiveBusy;
  source->openIndex = index;
  source->entryBytes = source->entries[index].bytes;
  source->entryLength = source->entries[index].size;
  source->entryPosition = 0;
  return ArchiveOk;
}

int memoryOpenEntry(Archive* archive, const char* name) {
  return memoryOpenEntryAt(archive, memoryFindEntry(archive, name));
}

int memoryEntryCount(Archive* archive) { return stateOf(archive)->count; }

int memoryCloseEntry(Archive* archive) {
  MemorySource* source = stateOf(archive);
  source->openIndex = -1;
  source->entryBytes = nullptr;
  source->entryLength = 0;
  source->entryPosition = 0;
  return 0;
}

void memoryDestroy(Archive* archive) {
  MemorySource* source = stateOf(archive);
  engineFree(source->entries);
  engineFree(source);
  engineFree(archive);
}

int memoryGetChar(Archive* archive) {
  MemorySource* source = stateOf(archive);
  if (source->entryPosition >= source->entryLength) return -1;
  return source->entryBytes[source->entryPosition++];
}

int memoryRead(Archive* archive, void* buffer, int itemSize, int itemCount) {
  MemorySource* source = stateOf(archive);
  long long left = static_cast<long long>(source->entryLength) - source->entryPosition;
  if (itemSize <= 0 || itemCount <= 0 || left <= 0) return 0;
  long long wanted = static_cast<long long>(itemSize) * itemCount;
  long long copied = wanted < left ? wanted : left;
  std::memcpy(buffer, source->entryBytes + source->entryPosition, static_cast<size_t>(copied));
  source->entryPosition += static_cast<int>(copied);
  return static_cast<int>(copied / itemSize);
}

int memorySeek(Archive* archive, int offset, int origin) {
  MemorySource* source = stateOf(archive);
  int target = 0;
  if (!clampedSeekTarget(offset, origin, source->entryPosition, source->entryLength, &target)) {
    return ArchiveBadOrigin;
  }
  source->entryPosition = target;
  return ArchiveOk;
}

int memoryEntrySize(Archive* archive) { return stateOf(archive)->entryLength; }

int memoryTell(Archive* archive) { return stateOf(archive)->entryPosition; }

int memoryAtEnd(Archive* archive) {
  MemorySource* source = stateOf(archive);
  return source->entryPosition >= source->entryLength ? 1 : 0;
}

const ArchiveOps memoryOps = {
    memoryOpenEntry, memoryOpenEntryAt, memoryFindEntry, memoryEntryCount,
    memoryDestroy,   memoryGetChar,     memoryRead,      memorySeek,
    memoryEntrySize, memoryTell,        memoryAtEnd,     memoryCloseEntry,
};

// A table the operations can trust: every name can be compared and every size read from.
bool validTable(const MemoryEntry* entries, int count) {
  if (count < 0 || (count > 0 && !entries)) return false;
  for (int i = 0; i < count; ++i) {
    const MemoryEntry& entry = entries[i];
    if (!entry.name || entry.size < 0 || (entry.size > 0 && !entry.bytes)) return false;
  }
  return true;
}

}  // namespace

Archive* openMemorySource(const MemoryEntry* entries, int count) {
  if (!validTable(entries, count)) return nullptr;
  auto* source = static_cast<MemorySource*>(engineCalloc(1, sizeof(MemorySource)));
  auto* archive = static_cast<Archive*>(engineMalloc(sizeof(Archive)));
  // One byte more than the table, so that an empty table is an allocation like any other.
  auto* copy = static_cast<MemoryEntry*>(engineMalloc(count * sizeof(MemoryEntry) + 1));
  if (!source || !archive || !copy) {
    engineFree(source);
    engineFree(archive);
    engineFree(copy);
    return nullptr;
  }
  if (count > 0) std::memcpy(copy, entries, count * sizeof(MemoryEntry));
  source->count = count;
  source->entries = copy;
  source->openIndex = -1;
  archive->state = source;
  archive->ops = &memoryOps;
  return archive;
}
