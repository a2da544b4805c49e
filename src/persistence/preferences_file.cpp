// The values are read as the comforts' settings are: a whole number, blanks around it allowed.
// The file is the reader's, and so is refused whole beyond a small size, and value by value
// where a value is out of its range, which then keeps the game's own.
#include "persistence/preferences_file.h"

#include <cstdio>
#include <cstring>

#include "core/number_text.h"
#include "persistence/save_document.h"
#include "persistence/save_file.h"
#include "resources/xml_query.h"

namespace {

// Six numbers take a few hundred bytes; more is no file of the engine's.
constexpr long kPreferencesCap = 16L * 1024;

struct Field {
  const char* element;
  int PreferenceValues::*value;
  int low, high;
};

const Field kFields[] = {
    {"TextSpeed", &PreferenceValues::textSpeed, 1, 1000},
    {"AutoPause", &PreferenceValues::autoPause, 0, 60000},
    {"MusicVolume", &PreferenceValues::musicVolume, 0, 100},
    {"SoundVolume", &PreferenceValues::soundVolume, 0, 100},
    {"FullScreen", &PreferenceValues::fullScreen, 0, 1},
    {"WindowScale", &PreferenceValues::scale, 1, 3},
};

// The field's number in text, or -1.
int readField(const Field& field, const char* text) {
  if (!text) return -1;
  const NumberRule rule = {NumberWholeText, NumberRefuse, field.low, field.high};
  long long value = 0;
  size_t length = std::strlen(text);
  while (length > 0 && std::strchr(" \t\r\n", text[length - 1])) --length;
  if (readDecimal(text, length, rule, &value) != NumberRead) return -1;
  return static_cast<int>(value);
}

}  // namespace

PreferenceValues noPreferences() { return {-1, -1, -1, -1, -1, -1}; }

PreferenceValues loadPreferences(const char* path) {
  PreferenceValues values = noPreferences();
  XmlQuery* query = path ? xmlQueryOpenFileWithin(path, kPreferencesCap) : nullptr;
  if (!query) return values;
  char expression[64];
  for (const Field& field : kFields) {
    std::snprintf(expression, sizeof expression, "/Preferences/%s", field.element);
    if (xmlQuerySelect(query, expression) != 0 || xmlQueryCount(query) != 1) continue;
    values.*field.value = readField(field, nodeText(xmlQueryItem(query, 0)));
  }
  xmlQueryClose(query);
  return values;
}

int savePreferences(const PreferenceValues& values, const char* path) {
  if (!path) return 1;
  DocumentPtr document = newSaveDocument("Preferences");
  if (!document) return 1;
  xmlNodePtr root = xmlDocGetRootElement(document.get());
  char digits[16];
  for (const Field& field : kFields) {
    int value = values.*field.value;
    if (value < field.low || value > field.high) continue;
    std::snprintf(digits, sizeof digits, "%d", value);
    if (!addTextElement(root, field.element, digits)) return 1;
  }
  return saveDocumentWithin(document.get(), path, kPreferencesCap) == 0 ? 0 : 1;
}
