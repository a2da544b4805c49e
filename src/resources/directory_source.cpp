// A directory archive keeps the names of its files and opens one of them at a time. The
// listing (directory_listing.h) reads the directory's names and opens only the items whose
// kind the system does not tell; the source itself opens the first file listed, since a
// directory without a readable file is no archive. Every other file is checked when its entry
// is opened, which is also when its size is taken; so a directory of a million files costs the
// reading of its names, not a million opens. A listing keeps at most a bounded number of names
// and name bytes and reads a bounded number of items (kDirectoryBounds).
//
// An entry is only ever a file whose resolved path lies inside the directory's own resolved
// path (taken once, when the archive is made): a link to a file inside stays an entry, a link
// out of the directory or a dangling one is none, and the check is made again at every open.
//
// The path of an entry is built only when it is opened, in a buffer kept for the life of the
// archive that grows by doubling; when it cannot grow the open fails with the out-of-memory
// code. Every entry operation maps onto one C stream call, so the stream library's own rules
// apply: seeking past the end is allowed, and the end-of-file indicator is set only by a read
// that went past the last byte. Names are found through a hash table filled as the listing
// goes.
//
// A file is opened only when it is still a regular file: one replaced by a named pipe since
// the listing would otherwise hold the open forever.
//
// With no entry open the entry operations answer as an empty, exhausted entry.
#include "resources/directory_source.h"

#include <climits>
#include <cstdint>
#include <cstdio>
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
  // The file may have gone since the listing, become something other than a file, or become
  // a link that leads out of the directory.
  long long size = 0;
  source->openFile = openRegularFileInside(source->path, source->resolvedName, &size);
  if (!source->openFile) return ArchiveNoEntry;
  source->openIndex = index;
  source->openSize = static_cast<int>(static_cast<uint32_t>(size));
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
  source->openSize = 0;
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
  engineFree(source->resolvedName);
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
  return source->openFile ? source->openSize : 0;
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
bool addEntry(DirectorySource* source, const char* listed) {
  if (!growArrayOf(&source->entries, &source->capacity, source->count + 1, 1)) return false;
  char* name = engineStrdup(listed);
  if (!name) return false;
  size_t length = std::strlen(name);
  addIndexedName(&source->names, name, length);
  source->entries[source->count++] = DirectoryEntry{name};
  source->nameBytes += static_cast<long long>(length);
  return true;
}

// True when the listed file opens; only the first one is tried, to tell that the directory
// holds a readable file at all.
bool firstFileOpens(DirectorySource* source, const char* name) {
  source->examined++;
  char path[PATH_MAX];
  int length = std::snprintf(path, sizeof path, "%s/%s", source->directoryName, name);
  if (length < 0 || length >= static_cast<int>(sizeof path)) return false;
  FILE* file = openRegularFileInside(path, source->resolvedName, nullptr);
  if (!file) return false;
  std::fclose(file);
  return true;
}

void listDirectory(DirectorySource* source, const DirectoryBounds* bounds) {
  DirectoryListing listing;
  if (!openDirectoryListing(&listing, source->directoryName)) return;
  listing.mostItems = bounds->items;
  DirectoryItem item;
  while (nextDirectoryItem(&listing, &item)) {
    if (source->count >= bounds->entries) break;
    if (source->nameBytes + static_cast<long long>(std::strlen(item.name)) > bounds->nameBytes) {
      break;
    }
    if (source->count == 0 && !firstFileOpens(source, item.name)) continue;
    if (!addEntry(source, item.name)) break;
  }
  source->examined += listing.examined;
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
  source->resolvedName = resolveFolder(name);
  source->path = static_cast<char*>(engineMalloc(source->pathCapacity));
  source->entries = static_cast<DirectoryEntry*>(engineMalloc(sizeof(DirectoryEntry)));
  if (!source->directoryName || !source->resolvedName || !source->path || !source->entries) {
    freeSource(source);
    return nullptr;
  }
  return source;
}

}  // namespace

// A game's folder holds one file per picture, sound or scenario file. Large commercial games
// ship some thousands of pictures per archive, and a fully voiced one some tens of thousands of
// voice clips, with names of a few dozen bytes; 262,144 entries and 16 MiB of names (64 bytes
// for each of them) is several times the largest, and holds what a hostile folder can make the
// engine keep to some 26 MiB with short names, some 60 MiB with the longest. Items of any kind
// (subdirectories and the like included) are read up to four times as many as entries may be kept.
const DirectoryBounds kDirectoryBounds = {1 << 18, 16LL << 20, 1 << 20};

int probeDirectory(const char* name) {
  DirectoryListing listing;
  if (!name || !openDirectoryListing(&listing, name)) return 0;
  closeDirectoryListing(&listing);
  return 1;
}

Archive* openDirectorySource(const char* name) {
  return openDirectorySourceWithin(name, &kDirectoryBounds);
}

Archive* openDirectorySourceWithin(const char* name, const DirectoryBounds* bounds) {
  if (!name || !bounds) return nullptr;
  DirectorySource* source = createSourceState(name);
  if (!source) return nullptr;
  listDirectory(source, bounds);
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
