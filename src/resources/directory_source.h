// The directory source: an archive that is a plain directory, whose entries are the regular
// files directly inside it, listed once when the archive is made. Entries are read through the
// C stream functions, so seeking is unclamped and the end of an entry is noticed only after a
// read has tried to go past it. An entry that is a link is taken only when it leads to a file
// inside the directory.
#pragma once

#include <cstdio>

#include "resources/name_index.h"

struct Archive;

struct DirectoryEntry {
  char* name;  // owned; the file's name without any directory part
};

struct DirectorySource {
  FILE* openFile;  // the open entry's file, or null
  int count;
  int capacity;      // room in entries; starts at 1 and doubles
  int pathCapacity;  // bytes in path; starts at the name's length + 2 and doubles
  char* path;        // work buffer in which "directory/name" is built
  int openIndex;     // -1 when no entry is open
  int openSize;      // the low 32 bits of the open entry's size when it was opened
  DirectoryEntry* entries;
  char* directoryName;
  char* resolvedName;   // the directory's resolved path, which every entry must lie inside
  NameIndex names;      // the entries by name
  long long nameBytes;  // summed over the entries' names, for the listing's bound
  int examined;         // items the listing had to open to tell whether they are files
};

// What one listing may take: entries, the bytes of their names, and the items it reads.
struct DirectoryBounds {
  int entries;
  long long nameBytes;
  int items;
};

// What the engine's directory archives may take.
extern const DirectoryBounds kDirectoryBounds;

// 1 when the name is a directory that can be listed, else 0.
int probeDirectory(const char* name);
// The directory as an archive, or null when it holds no readable file or memory is short.
Archive* openDirectorySource(const char* name);
// The same, listing no more than the bounds allow.
Archive* openDirectorySourceWithin(const char* name, const DirectoryBounds* bounds);
