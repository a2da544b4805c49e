// The directory source: an archive that is a plain directory, whose entries are the regular
// files directly inside it, listed once when the archive is made. Entries are read through the
// C stream functions, so seeking is unclamped and the end of an entry is noticed only after a
// read has tried to go past it.
#pragma once

#include <cstdio>

#include "resources/name_index.h"

struct Archive;

struct DirectoryEntry {
  int size;    // the low 32 bits of the file's size when it was listed
  char* name;  // owned; the file's name without any directory part
};

struct DirectorySource {
  FILE* openFile;  // the open entry's file, or null
  int count;
  int capacity;      // room in entries; starts at 1 and doubles
  int pathCapacity;  // bytes in path; starts at the name's length + 2 and doubles
  char* path;        // work buffer in which "directory/name" is built
  int openIndex;     // -1 when no entry is open
  DirectoryEntry* entries;
  char* directoryName;
  NameIndex names;  // the entries by name
};

// 1 when the name is a directory that can be listed, else 0.
int probeDirectory(const char* name);
// The directory as an archive, or null when it holds no readable file or memory is short.
Archive* openDirectorySource(const char* name);
