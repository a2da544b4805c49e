// Memory archives of several entries for the fuzz targets: fixed documents that a reader needs
// beside the input (a Layers.xml to make a script context, a picture for an animation's frame)
// and the input itself under the name the reader opens. Nothing is written per input.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "resources/game_archive.h"
#include "resources/memory_source.h"

struct Archive;

namespace memory_archive {

struct Document {
  const char* name;
  std::string bytes;
};

// The archive of the documents with the input added as the entry named inputName (which
// replaces a document of that name), or null when the input is too large for an entry or
// memory is short. The archive borrows the documents and the input: both must outlive it.
inline Archive* open(const std::vector<Document>& documents, const char* inputName,
                     const uint8_t* data, size_t size) {
  if (size > INT_MAX) return nullptr;
  std::vector<MemoryEntry> entries;
  entries.reserve(documents.size() + 1);
  entries.push_back(MemoryEntry{inputName, data, static_cast<int>(size)});
  for (const Document& document : documents) {
    if (std::strcmp(document.name, inputName) == 0) continue;
    entries.push_back(MemoryEntry{document.name,
                                  reinterpret_cast<const unsigned char*>(document.bytes.data()),
                                  static_cast<int>(document.bytes.size())});
  }
  return openMemoryArchive(entries.data(), static_cast<int>(entries.size()));
}

// A Layers.xml of the named layers, each as large as the screen.
inline std::string layersXml(const std::vector<const char*>& names) {
  std::string xml = "<LayerList>";
  int priority = 0;
  for (const char* name : names) {
    xml += std::string("<Layer><name>") + name + "</name><priority>" + std::to_string(priority++) +
           "</priority><x>0</x><y>0</y><width>640</width><height>480</height></Layer>";
  }
  return xml + "</LayerList>";
}

}  // namespace memory_archive
