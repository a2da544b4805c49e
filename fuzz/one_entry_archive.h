// A memory archive of one entry over each fuzz input, for the targets that read a document of
// the scenario archive. The reader meets the bytes through the same gzip layer and archive
// operations as a game's own archive, but no file is written or listed per input, which was
// most of what an input cost.
#pragma once

#include <libxml/xmlerror.h>

#include <climits>
#include <cstddef>
#include <cstdint>

#include "resources/game_archive.h"
#include "resources/memory_source.h"

struct Archive;

namespace one_entry_archive {

inline const char* entryName = nullptr;

inline void ignoreXmlError(void*, const char*, ...) {}

// Names the entry; parse errors are expected from fuzz inputs and are not printed.
inline void setUp(const char* name) {
  entryName = name;
  xmlSetGenericErrorFunc(nullptr, ignoreXmlError);
}

// The archive holding the bytes, which it borrows, as its one entry; null when they are too
// many for an entry or memory is short. The bytes must outlive the archive.
inline Archive* open(const uint8_t* data, size_t size) {
  if (size > INT_MAX) return nullptr;
  const MemoryEntry entry = {entryName, data, static_cast<int>(size)};
  return openMemoryArchive(&entry, 1);
}

}  // namespace one_entry_archive
