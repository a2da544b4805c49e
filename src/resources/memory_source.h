// The memory source: an archive whose entries are byte buffers the caller already holds, as
// Lua's loader reads a chunk from a string. Nothing is copied: the archive keeps its own table
// of the entries, but their names and bytes are borrowed and must outlive the archive. An entry
// reads like a tar member: positions are clamped to the entry and the end is reached at its
// size. A test or a fuzzer can thus hand the engine's readers a document without a file.
#pragma once

struct Archive;

struct MemoryEntry {
  const char* name;            // borrowed; NUL-terminated
  const unsigned char* bytes;  // borrowed; may be null when size is 0
  int size;
};

struct MemorySource {
  int count;
  MemoryEntry* entries;  // owned copy of the table; what it points to is borrowed
  int openIndex;         // -1 when no entry is open
  const unsigned char* entryBytes;
  int entryLength;  // 0 while no entry is open
  int entryPosition;
};

// The entries as a bare source archive, or null when memory is short or the table is not
// valid (a negative count, a null name, a negative size, or null bytes with a nonzero size).
// A table of no entries makes an archive without entries.
Archive* openMemorySource(const MemoryEntry* entries, int count);
