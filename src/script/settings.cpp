// Settings start from built-in defaults and are then overwritten by whatever "Settings.xml" of
// the scenario archive provides: menu texts by their "type" attribute, the save information by
// element name, and the credit text. Each of the three selections is applied to its nodes in
// document order, so the last element that sets a value wins. Anything that does not fit the
// format is skipped silently and the value it would have set stays as it was.
#include "script/settings.h"

#include <cstring>

#include "core/engine_alloc.h"
#include "core/number_text.h"
#include "resources/xml_query.h"
#include "script/text_buffer.h"

namespace {

const char* const kDefaultCredit =
    "Tirnel Version 2.0 alpha\n"
    "----------\n"
    "powered by Simple DirectMedia Layer `SDL'\n"
    "  if you wanna get SDL source code :\n"
    "  https://www.libsdl.org/\n";

constexpr int kDefaultSlotCount = 5;
// No menu box shows more slots than this, and a count in the millions would make building the
// slot list read a file per slot for minutes.
constexpr int kMaxSlotCount = 1000;

// Where each text of the record lives, with its default. Menu texts come first, in the order
// menuText numbers them.
struct TextField {
  TextBuffer* Settings::*field;
  const char* defaultText;
};

const TextField kTextFields[] = {
    {&Settings::yesText, "Yes"},
    {&Settings::noText, "No"},
    {&Settings::saveText, "SAVE"},
    {&Settings::loadText, "LOAD"},
    {&Settings::creditEntryText, "CREDIT"},
    {&Settings::saveNameTemplate, "%year%-%month%-%day% %chapter%"},
    {&Settings::emptySlotName, "-------"},
    {&Settings::creditText, kDefaultCredit},
};

constexpr int kMenuTextCount = 5;
const char* const kMenuTypes[kMenuTextCount] = {"yes", "no", "save", "load", "credit"};

bool isElementNamed(xmlNodePtr node, const char* name) {
  return node && node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Replaces a text with the document's; short memory keeps the former text.
void replaceText(TextBuffer* buffer, const char* text) { (void)textBufferSet(buffer, text); }

void applyMenuMessage(Settings* settings, xmlNodePtr node) {
  const char* type = nodeAttribute(node, "type");
  const char* text = nodeText(node);
  if (!type || !text) return;
  for (int i = 0; i < kMenuTextCount; ++i) {
    if (std::strcmp(type, kMenuTypes[i]) == 0) replaceText(settings->*kTextFields[i].field, text);
  }
}

void applySaveInformation(Settings* settings, xmlNodePtr node) {
  const char* text = nodeText(node);
  if (!text) return;
  if (isElementNamed(node, "seveMax")) {
    int count = 0;
    if (readStrictInteger(text, &count)) {
      settings->saveSlotCount = count < kMaxSlotCount ? count : kMaxSlotCount;
    }
  } else if (isElementNamed(node, "seveName")) {
    replaceText(settings->saveNameTemplate, text);
  } else if (isElementNamed(node, "saveNameAbsence")) {
    replaceText(settings->emptySlotName, text);
  }
}

void applyCreditMessage(Settings* settings, xmlNodePtr node) {
  const char* text = nodeText(node);
  if (text) replaceText(settings->creditText, text);
}

// The three selections, in the order they are applied.
struct Selection {
  const char* expression;
  void (*apply)(Settings* settings, xmlNodePtr node);
};

const Selection kSelections[] = {
    {"/Settings/MenuMessageList/menuMessage", applyMenuMessage},
    {"/Settings/SaveInfomation/node()", applySaveInformation},
    {"/Settings/creditMessage", applyCreditMessage},
};

// The record holding every default, or null when memory is short.
Settings* createDefaults() {
  auto* settings = static_cast<Settings*>(engineCalloc(1, sizeof(Settings)));
  if (!settings) return nullptr;
  settings->saveSlotCount = kDefaultSlotCount;
  for (const TextField& text : kTextFields) {
    TextBuffer* buffer = createTextBuffer();
    settings->*text.field = buffer;
    if (!buffer || textBufferSet(buffer, text.defaultText) != 0) {
      destroySettings(settings);
      return nullptr;
    }
  }
  return settings;
}

}  // namespace

Settings* loadSettings(Archive* archive) {
  Settings* settings = createDefaults();
  if (!settings || !archive) return settings;
  XmlQuery* query = xmlQueryOpenEntry(archive, "Settings.xml");
  if (!query) return settings;
  for (const Selection& selection : kSelections) {
    if (xmlQuerySelect(query, selection.expression) != 0) continue;
    int count = xmlQueryCount(query);
    for (int i = 0; i < count; ++i) selection.apply(settings, xmlQueryItem(query, i));
  }
  xmlQueryClose(query);
  return settings;
}

void destroySettings(Settings* settings) {
  if (!settings) return;
  for (const TextField& text : kTextFields) destroyTextBuffer(settings->*text.field);
  engineFree(settings);
}

const char* menuText(const Settings* settings, int i) {
  if (!settings || i < 0 || i >= kMenuTextCount) return nullptr;
  return textBufferData(settings->*kTextFields[i].field);
}

int saveSlotCount(const Settings* settings) { return settings->saveSlotCount; }

const char* saveNameTemplate(const Settings* settings) {
  return textBufferData(settings->saveNameTemplate);
}

const char* emptySlotName(const Settings* settings) {
  return textBufferData(settings->emptySlotName);
}

const char* creditText(const Settings* settings) { return textBufferData(settings->creditText); }
