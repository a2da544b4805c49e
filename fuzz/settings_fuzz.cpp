// Feeds arbitrary bytes to the settings reader as "Settings.xml", the one entry of an archive in
// memory, reads every value back and frees the record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "one_entry_archive.h"
#include "resources/archive.h"
#include "script/settings.h"

namespace {

volatile size_t sink;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  one_entry_archive::setUp("Settings.xml");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Archive* archive = one_entry_archive::open(data, size);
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
