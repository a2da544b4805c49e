// An archive is a named collection of entries (a directory or a tar file) read through one
// interface: open an entry by name, read it like a file, close it, open the next. The record
// holds the source's private state and a pointer to a const table of twelve operations; a
// layer that changes behaviour per entry (the gzip layer) installs another table when an
// entry is opened. At most one entry is open at a time.
#pragma once

struct Archive;

// Error codes shared by every source and the gzip layer.
enum ArchiveError {
  ArchiveOk = 0,
  ArchiveBadOrigin = 1,      // seek with an origin other than 0, 1 or 2
  ArchiveBadGzipHeader = 2,  // gzip signature with a damaged header, or inflate cannot start
  ArchiveBadGzipData = 3,    // compressed data damaged at its very beginning
  ArchiveNoEntry = 5,        // index out of range, name not found, or file cannot be opened
  ArchiveNoMemory = 6,       // the directory source cannot build a path
  ArchiveBusy = 7,           // an entry is already open; it stays open
};

// The twelve operations, in slot order. Slots 1-5 concern the archive as a whole, slots 6-12
// the open entry. Entry slots may be null while no entry has been opened.
struct ArchiveOps {
  int (*openEntry)(Archive* archive, const char* name);
  int (*openEntryAt)(Archive* archive, int index);
  int (*findEntry)(Archive* archive, const char* name);
  int (*entryCount)(Archive* archive);
  void (*destroy)(Archive* archive);
  int (*getChar)(Archive* archive);
  int (*read)(Archive* archive, void* buffer, int itemSize, int itemCount);
  int (*seek)(Archive* archive, int offset, int origin);
  int (*entrySize)(Archive* archive);
  int (*tell)(Archive* archive);
  int (*atEnd)(Archive* archive);
  int (*closeEntry)(Archive* archive);
};

struct Archive {
  void* state;
  const ArchiveOps* ops;
};

// Two-line wrappers, one per slot. The entry wrappers answer as an exhausted entry when the
// slot is empty (no entry was ever opened), so a stray call cannot crash: getChar -1, read 0,
// seek 0 (1 for a bad origin), entrySize 0, tell 0, atEnd 1, closeEntry 0. A null archive
// answers as an archive without entries (openEntry 5, findEntry -1, entryCount 0). Every
// source and the gzip layer likewise answer as an exhausted entry while no entry is open.
int archiveOpenEntry(Archive* archive, const char* name);
int archiveOpenEntryAt(Archive* archive, int index);
int archiveFindEntry(Archive* archive, const char* name);
int archiveEntryCount(Archive* archive);
void archiveDestroy(Archive* archive);  // null is ignored
int archiveGetChar(Archive* archive);
int archiveRead(Archive* archive, void* buffer, int itemSize, int itemCount);
int archiveSeek(Archive* archive, int offset, int origin);
int archiveEntrySize(Archive* archive);
int archiveTell(Archive* archive);
int archiveAtEnd(Archive* archive);
int archiveCloseEntry(Archive* archive);

// The target of a seek clamped to 0..size, from the start (origin 0), the position (1) or the
// end (2), for the sources whose seeks stay inside the entry. False for any other origin.
bool clampedSeekTarget(int offset, int origin, int position, int size, int* target);

// A source: a probe (nonzero when it can serve an archive of that name) and a constructor.
using ArchiveProbe = int (*)(const char* name);
using ArchiveConstruct = Archive* (*)(const char* name);

struct ArchiveSource {
  ArchiveProbe probe;
  ArchiveConstruct construct;
};

struct SourceRegistry {
  int count;
  int capacity;  // 2 at creation, doubling
  ArchiveSource* sources;
};

SourceRegistry* createSourceRegistry();
// 0, or -1 when the array cannot grow (the registry is then unchanged).
int registerSource(SourceRegistry* registry, ArchiveProbe probe, ArchiveConstruct construct);
// The first source, in registration order, whose probe accepts and whose constructor yields.
Archive* openSource(SourceRegistry* registry, const char* name);
void destroySourceRegistry(SourceRegistry* registry);
