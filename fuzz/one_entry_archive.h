// A directory archive of one entry in a temporary folder, rewritten with each fuzz input, for
// the targets that read a document of the scenario archive.
#pragma once

#include <libxml/xmlerror.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "resources/archive.h"

namespace one_entry_archive {

inline std::string directory;
inline std::string entryPath;

inline void ignoreXmlError(void*, const char*, ...) {}

inline void remove() {
  std::remove(entryPath.c_str());
  rmdir(directory.c_str());
}

// Makes the folder; parse errors are expected from fuzz inputs and are not printed.
inline void setUp(const char* entryName) {
  char pattern[] = "/tmp/tirnel-document-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  directory = pattern;
  entryPath = directory + "/" + entryName;
  std::atexit(remove);
  xmlSetGenericErrorFunc(nullptr, ignoreXmlError);
}

// The archive holding the bytes as its one entry, or null when they cannot be written.
inline Archive* open(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(entryPath.c_str(), "wb");
  if (!file) return nullptr;
  bool written = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) return nullptr;
  return openGameArchive(directory.c_str());
}

}  // namespace one_entry_archive
