// Feeds arbitrary bytes to the settings reader as "Settings.xml" of a directory archive in a
// temporary folder, reads every value back and frees the record.
#include <libxml/xmlerror.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "player/settings.h"
#include "resources/archive.h"

namespace {

std::string archiveDirectory;
volatile size_t sink;

void ignoreXmlError(void*, const char*, ...) {}

void removeArchive() {
  std::remove((archiveDirectory + "/Settings.xml").c_str());
  rmdir(archiveDirectory.c_str());
}

bool writeEntry(const uint8_t* data, size_t size) {
  FILE* file = std::fopen((archiveDirectory + "/Settings.xml").c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/tirnel-settings-fuzz-XXXXXX";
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
  Settings* settings = loadSettings(archive);
  if (settings) {
    size_t total = 0;  // every text is read to its end
    for (int i = -1; i <= 5; ++i) {
      const char* text = menuText(settings, i);
      if ((text != nullptr) != (i >= 0 && i < 5)) std::abort();
      if (text) total += std::strlen(text);
    }
    total += std::strlen(saveNameTemplate(settings)) + std::strlen(emptySlotName(settings));
    total += std::strlen(creditText(settings)) + static_cast<size_t>(saveSlotCount(settings) & 1);
    sink = total;
  }
  destroySettings(settings);
  archiveDestroy(archive);
  return 0;
}
