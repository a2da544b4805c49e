// The tar source: an archive that is one tar file, read in place. The members are indexed once,
// when the archive is opened, by one pass over their header blocks; the file stays open for the
// life of the archive and an entry's bytes are read straight from it. Only the name and size
// fields of a header are used; no member type is special and no checksum is tested. What the
// pass may read and keep is bounded (TarBounds), so that the size of the file, or the number
// of members it holds, does not set the time and memory the engine needs to start.
#pragma once

#include <cstdio>

#include "resources/name_index.h"

struct Archive;

constexpr int kTarBlockSize = 512;
constexpr int kTarNameLength = 100;

struct TarIndexEntry {
  long dataOffset;  // file offset of the first data byte: the header's offset + 512
  int size;         // as the header claims it, cut to the bytes the file holds after dataOffset
  char name[kTarNameLength];  // the header's name field, the only other field used
};

struct TarSource {
  int count;
  int capacity;  // room in index; starts at 1 and doubles
  TarIndexEntry* index;
  FILE* file;
  int openIndex;  // -1 when no entry is open
  long entryStart;
  int entryLength;
  int entryPosition;
  int streamPlaced;         // nonzero while the stream stands at entryStart + entryPosition
  NameIndex names;          // the members by name
  long long scanBytesRead;  // what the pass over the headers read from the file
};

// What the pass over the headers may take: members kept, blocks with an empty name passed over
// (in all, not in a row), and bytes read ahead in large pieces; once those are spent the pass
// reads one block per header.
struct TarBounds {
  int members;
  int emptyBlocks;
  long long readAhead;
};

// What the engine's tar archives may take.
extern const TarBounds kTarBounds;

// 1 when the name is a regular file from which a first 512-byte block can be read, else 0.
int probeTar(const char* name);
// The tar file as an archive (possibly without entries), or null when the name is not a
// regular file that opens for reading, or memory is short.
Archive* openTarSource(const char* name);
// The same, with the pass over the headers held to the bounds.
Archive* openTarSourceWithin(const char* name, const TarBounds* bounds);
// The size field of a header: the twelve characters from offset 123, each digit counted at its
// decimal value, each other character as 0, in base-8 places. -1 when the sum does not fit an
// entry (2 GiB or more).
int tarHeaderSize(const char* header);
