// A directory archive keeps the list of its files (name and size as listed) and opens one of
// them at a time with fopen. The path of an entry is built only when it is opened, in a buffer
// kept for the life of the archive that grows by doubling; when it cannot grow the open fails
// with the out-of-memory code. Every entry operation maps onto one C stream call, so the
// stream library's own rules apply: seeking past the end is allowed, and the end-of-file
// indicator is set only by a read that went past the last byte. Names are found through a
// hash table filled as the listing goes.
//
// A file is opened only when it is still a regular file: one replaced by a named pipe since
// the listing would otherwise hold the open forever.
//
// With no entry open the entry operations answer as an empty, exhausted entry.
#include "resources/directory_source.h"

#include <climits>
#include <cstring>

#include "core/array_growth.h"
#include "core/engine_alloc.h"
#include "resources/archive.h"
#include "resources/directory_listing.h"
#include "resources/regular_file.h"

namespace {

DirectorySource* stateOf(Archive* archive) { return static_cast<DirectorySource*>(archive->state); }

// Builds "directory/name" in the path buffer, growing it by doubling; false when it cannot.
bool buildPath(DirectorySource* source, const char* name) {
  size_t directoryLength = std::strlen(source->directoryName);
  size_t nameLength = std::strlen(name);
  size_t needed = directoryLength + nameLength + 2;
  if (needed > INT_MAX) return false;
  // The buffer is made with the source, so it always has a capacity to double from.
  if (!growArrayOf(&source->path, &source->pathCapacity, static_cast<int>(needed), 1)) {
    return false;
  }
  std::memcpy(source->path, source->directoryName, directoryLength);
  source->path[directoryLength] = '/';
  std::memcpy(source->path + directoryLength + 1, name, nameLength + 1);
  return true;
}

const char* entryNameAt(const void* owner, int index, size_t* length) {
  const char* name = static_cast<const DirectorySource*>(owner)->entries[index].name;
  *length = std::strlen(name);
  return name;
}

int directoryFindEntry(Archive* archive, const char* name) {
  return findIndexedName(&stateOf(archive)->names, name);
}

int directoryOpenEntryAt(Archive* archive, int index) {
  DirectorySource* source = stateOf(archive);
  if (index < 0 || index >= source->count) return ArchiveNoEntry;
  if (source->openFile) return ArchiveBusy;
  if (!buildPath(source, source->entries[index].name)) return ArchiveNoMemory;
  // The file may have gone since the listing, or become something other than a file.
  source->openFile = openRegularFile(source->path, nullptr);
  if (!source->openFile) return ArchiveNoEntry;
  source->openIndex = index;
  return ArchiveOk;
}

int directoryOpenEntry(Archive* archive, const char* name) {
  return directoryOpenEntryAt(archive, directoryFindEntry(archive, name));
}

int directoryEntryCount(Archive* archive) { return stateOf(archive)->count; }

int directoryCloseEntry(Archive* archive) {
  DirectorySource* source = stateOf(archive);
  if (source->openFile) std::fclose(source->openFile);
  source->openFile = nullptr;
  source->openIndex = -1;
  return 0;
}

void freeSource(DirectorySource* source) {
  freeNameIndex(&source->names);
  if (source->entries) {
    for (int i = 0; i < source->count; ++i) engineFree(source->entries[i].name);
  }
  engineFree(source->entries);
  engineFree(source->path);
  engineFree(source->directoryName);
  engineFree(source);
}

void directoryDestroy(Archive* archive) {
  directoryCloseEntry(archive);
  freeSource(stateOf(archive));
  engineFree(archive);
}

int directoryGetChar(Archive* archive) {
  FILE* file = stateOf(archive)->openFile;
  return file ? std::fgetc(file) : -1;
}

int directoryRead(Archive* archive, void* buffer, int itemSize, int itemCount) {
  FILE* file = stateOf(archive)->openFile;
  if (!file || itemSize <= 0 || itemCount <= 0) return 0;
  return static_cast<int>(
      std::fread(buffer, static_cast<size_t>(itemSize), static_cast<size_t>(itemCount), file));
}

int directorySeek(Archive* archive, int offset, int origin) {
  FILE* file = stateOf(archive)->openFile;
  if (!file) return origin >= 0 && origin <= 2 ? 0 : ArchiveBadOrigin;
  return std::fseek(file, offset, origin);
}

int directoryEntrySize(Archive* archive) {
  DirectorySource* source = stateOf(archive);
  return source->openFile ? source->entries[source->openIndex].size : 0;
}

int directoryTell(Archive* archive) {
  FILE* file = stateOf(archive)->openFile;
  return file ? static_cast<int>(std::ftell(file)) : 0;
}

int directoryAtEnd(Archive* archive) {
  FILE* file = stateOf(archive)->openFile;
  return file ? std::feof(file) : 1;
}

const ArchiveOps directoryOps = {
    directoryOpenEntry, directoryOpenEntryAt, directoryFindEntry, directoryEntryCount,
    directoryDestroy,   directoryGetChar,     directoryRead,      directorySeek,
    directoryEntrySize, directoryTell,        directoryAtEnd,     directoryCloseEntry,
};

// Appends one listed file; false when memory is short, which ends the listing.
bool addEntry(DirectorySource* source, const DirectoryItem& item) {
  if (!growArrayOf(&source->entries, &source->capacity, source->count + 1, 1)) return false;
  char* name = engineStrdup(item.name);
  if (!name) return false;
  addIndexedName(&source->names, name, std::strlen(name));
  source->entries[source->count++] = DirectoryEntry{item.size, name};
  return true;
}

void listDirectory(DirectorySource* source) {
  DirectoryListing listing;
  if (!openDirectoryListing(&listing, source->directoryName)) return;
  DirectoryItem item;
  while (nextDirectoryItem(&listing, &item)) {
    if (!addEntry(source, item)) break;
  }
  closeDirectoryListing(&listing);
}

// The state with its buffers but no entries yet, or null when memory is short.
DirectorySource* createSourceState(const char* name) {
  auto* source = static_cast<DirectorySource*>(engineCalloc(1, sizeof(DirectorySource)));
  if (!source) return nullptr;
  source->openIndex = -1;
  initNameIndex(&source->names, source, entryNameAt);
  source->capacity = 1;
  source->pathCapacity = static_cast<int>(std::strlen(name)) + 2;
  source->directoryName = engineStrdup(name);
  source->path = static_cast<char*>(engineMalloc(source->pathCapacity));
  source->entries = static_cast<DirectoryEntry*>(engineMalloc(sizeof(DirectoryEntry)));
  if (!source->directoryName || !source->path || !source->entries) {
    freeSource(source);
    return nullptr;
  }
  return source;
}

}  // namespace

int probeDirectory(const char* name) {
  DirectoryListing listing;
  if (!name || !openDirectoryListing(&listing, name)) return 0;
  closeDirectoryListing(&listing);
  return 1;
}

Archive* openDirectorySource(const char* name) {
  if (!name) return nullptr;
  DirectorySource* source = createSourceState(name);
  if (!source) return nullptr;
  listDirectory(source);
  auto* archive = static_cast<Archive*>(engineMalloc(sizeof(Archive)));
  if (source->count == 0 || !archive) {
    engineFree(archive);
    freeSource(source);
    return nullptr;
  }
  archive->state = source;
  archive->ops = &directoryOps;
  return archive;
}
