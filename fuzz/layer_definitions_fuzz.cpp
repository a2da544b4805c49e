// Feeds arbitrary bytes to the layer table reader as "Layers.xml", the one entry of an archive in
// memory, then reads every entry back through the accessors and frees the table. A document
// above the cap for Layers.xml gives no table.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "one_entry_archive.h"
#include "resources/archive.h"
#include "script/document_caps.h"
#include "script/layer_definitions.h"
#include "script/text_buffer.h"

namespace {

volatile long sink;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  one_entry_archive::setUp("Layers.xml");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Archive* archive = one_entry_archive::open(data, size);
  if (!archive) return 0;
  LayerDefinitions* table = loadLayerDefinitions(archive);
  if (static_cast<long>(size) > kLayersDocumentCap && table) std::abort();
  long sum = 0;
  for (int i = -1; i <= layerCount(table); ++i) {
    const char* name = layerName(table, i);
    TextBuffer* value = layerValue(table, i);
    if (name) sum += static_cast<long>(std::string(name).size());
    if (value) sum += textBufferData(value)[0];
    sum += layerIsUpdateLowerLayer(table, i) + layerIsClearUpperLayer(table, i);
    sum += layerUpdateFromPriority(table, i) + layerPriority(table, i) + layerX(table, i);
    sum += layerY(table, i) + layerWidth(table, i) + layerHeight(table, i);
    if ((name != nullptr) != (i >= 0 && i < layerCount(table))) std::abort();
    if (name && (layerPriority(table, i) < 0 || !value)) std::abort();
  }
  destroyLayerDefinitions(table);
  archiveDestroy(archive);
  sink = sum;
  return 0;
}
