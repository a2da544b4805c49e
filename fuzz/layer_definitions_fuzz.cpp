// Feeds arbitrary bytes to the layer table reader as "Layers.xml" of a directory archive in a
// temporary folder, then reads every entry back through the accessors and frees the table.
#include <libxml/xmlerror.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "presentation/layer_definitions.h"
#include "resources/archive.h"
#include "script/text_buffer.h"

namespace {

std::string archiveDirectory;
volatile long sink;

void ignoreXmlError(void*, const char*, ...) {}

void removeArchive() {
  std::remove((archiveDirectory + "/Layers.xml").c_str());
  rmdir(archiveDirectory.c_str());
}

bool writeEntry(const uint8_t* data, size_t size) {
  FILE* file = std::fopen((archiveDirectory + "/Layers.xml").c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/tirnel-layers-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  archiveDirectory = pattern;
  std::atexit(removeArchive);
  xmlSetGenericErrorFunc(nullptr, ignoreXmlError);  // parse errors are expected here
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!writeEntry(data, size)) return 0;
  Archive* archive = openGameArchive(archiveDirectory.c_str());
  if (!archive) return 0;
  LayerDefinitions* table = loadLayerDefinitions(archive);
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
