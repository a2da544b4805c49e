// Settings start from built-in defaults and are then overwritten by whatever "Settings.xml" of
// the scenario archive provides: menu texts by their "type" attribute, the save information by
// element name, and the credit text. Each of the three selections is applied to its nodes in
// document order, so the last element that sets a value wins. Anything that does not fit the
// format is skipped and the value it would have set stays as it was; the engine reads with no
// sink and says nothing, a tool given one hears of each such element, of elements in places
// no selection reaches, and of a document that does not parse.
//
// The "font" element at the root and the "saveFailed" element of the save information come on
// top of the settings every game has: a game that names no font keeps the system face, one
// that names no failure text gets the English one, and a reader that knows nothing of either
// element passes over it, so games written before them read as they always did.
#include "script/settings.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/diagnostics.h"
#include "core/engine_alloc.h"
#include "core/number_text.h"
#include "resources/archive.h"
#include "resources/xml_query.h"
#include "script/document_caps.h"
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
    {&Settings::fontEntry, ""},
    {&Settings::saveFailedText, "Save failed"},
};

constexpr int kMenuTextCount = 5;
const char* const kMenuTypes[kMenuTextCount] = {"yes", "no", "save", "load", "credit"};

bool isElementNamed(xmlNodePtr node, const char* name) {
  return node && node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

const char* elementName(xmlNodePtr node) { return reinterpret_cast<const char*>(node->name); }

void reportAt(const DiagnosticSink* sink, xmlNodePtr node, const char* message) {
  reportTo(sink, DiagSettingSkipped, static_cast<int>(xmlGetLineNo(node)), 0, message);
}

// An element of a known setting whose text is not taken, with the value that stays.
void reportEmpty(const DiagnosticSink* sink, xmlNodePtr node, const char* what,
                 const TextBuffer* kept) {
  if (!sink) return;
  char message[300];
  std::snprintf(message, sizeof message, "%s has no text: the %s stays \"%.120s\"",
                elementName(node), what, textBufferData(kept));
  reportAt(sink, node, message);
}

// Replaces a text with the document's; short memory keeps the former text.
void replaceText(TextBuffer* buffer, const char* text) { (void)textBufferSet(buffer, text); }

void applyMenuMessage(Settings* settings, xmlNodePtr node, const DiagnosticSink* sink) {
  const char* type = nodeAttribute(node, "type");
  const char* text = nodeText(node);
  int target = -1;
  for (int i = 0; type && i < kMenuTextCount; ++i) {
    if (std::strcmp(type, kMenuTypes[i]) == 0) target = i;
  }
  if (target >= 0 && text) {
    replaceText(settings->*kTextFields[target].field, text);
    return;
  }
  if (!sink) return;
  if (target >= 0) {
    reportEmpty(sink, node, "menu text", settings->*kTextFields[target].field);
  } else if (!type) {
    reportAt(sink, node, "a menuMessage without a type is ignored");
  } else {
    char message[200];
    std::snprintf(message, sizeof message,
                  "menuMessage type \"%.60s\" is ignored: the types are \"yes\", \"no\", "
                  "\"save\", \"load\" and \"credit\"",
                  type);
    reportAt(sink, node, message);
  }
}

// The count a "seveMax" text gives, or false when the reader ignores the text; the reason for
// a text it ignores or bends, or null, in *fault.
bool readSlotCount(const char* text, int* count, const char** fault) {
  *fault = nullptr;
  if (!readStrictInteger(text, count)) {
    constexpr NumberRule kAnyInteger = {NumberWholeText, NumberRefuse, LLONG_MIN, LLONG_MAX};
    long long value = 0;
    bool number = readDecimal(text, std::strlen(text), kAnyInteger, &value) == NumberRead;
    *fault = number ? "is beyond the range of an int" : "is not an integer";
    return false;
  }
  if (*count > kMaxSlotCount) {
    *count = kMaxSlotCount;
    *fault = "is above 1000, the most slots a menu shows";
  } else if (*count < 0) {
    *fault = "is negative, which leaves the slot list empty";
  }
  return true;
}

void applySlotCount(Settings* settings, xmlNodePtr node, const char* text,
                    const DiagnosticSink* sink) {
  int count = 0;
  const char* fault = nullptr;
  bool taken = readSlotCount(text, &count, &fault);
  if (taken) settings->saveSlotCount = count;
  if (!sink || !fault) return;
  char message[200];
  std::snprintf(message, sizeof message, "seveMax \"%.60s\" %s: the slot count %s %d", text, fault,
                taken ? "is" : "stays", settings->saveSlotCount);
  reportAt(sink, node, message);
}

void applySaveInformation(Settings* settings, xmlNodePtr node, const DiagnosticSink* sink) {
  // The selection also holds the white space and comments between the elements.
  if (!node || node->type != XML_ELEMENT_NODE) return;
  const char* text = nodeText(node);
  if (isElementNamed(node, "seveMax")) {
    if (text) {
      applySlotCount(settings, node, text, sink);
    } else if (sink) {
      char message[100];
      std::snprintf(message, sizeof message, "seveMax has no text: the slot count stays %d",
                    settings->saveSlotCount);
      reportAt(sink, node, message);
    }
  } else if (isElementNamed(node, "seveName")) {
    if (text) {
      replaceText(settings->saveNameTemplate, text);
    } else {
      reportEmpty(sink, node, "save-name template", settings->saveNameTemplate);
    }
  } else if (isElementNamed(node, "saveNameAbsence")) {
    if (text) {
      replaceText(settings->emptySlotName, text);
    } else {
      reportEmpty(sink, node, "empty-slot text", settings->emptySlotName);
    }
  } else if (isElementNamed(node, "saveFailed")) {
    if (text) {
      replaceText(settings->saveFailedText, text);
    } else {
      reportEmpty(sink, node, "failed-save text", settings->saveFailedText);
    }
  } else if (sink) {
    char message[200];
    std::snprintf(message, sizeof message,
                  "\"%.60s\" is ignored: SaveInfomation holds only seveMax, seveName, "
                  "saveNameAbsence and saveFailed",
                  elementName(node));
    reportAt(sink, node, message);
  }
}

void applyCreditMessage(Settings* settings, xmlNodePtr node, const DiagnosticSink* sink) {
  const char* text = nodeText(node);
  if (text) {
    replaceText(settings->creditText, text);
  } else if (sink) {
    bool builtIn = std::strcmp(textBufferData(settings->creditText), kDefaultCredit) == 0;
    reportAt(sink, node,
             builtIn ? "creditMessage has no text: the built-in credit text stays"
                     : "creditMessage has no text: the credit text an earlier one gave stays");
  }
}

// The last element with text names the face; the sink hears of a name the archive lacks,
// since the engine then keeps the system face without a word.
void applyFont(Settings* settings, Archive* archive, xmlNodePtr node, const DiagnosticSink* sink) {
  const char* text = nodeText(node);
  if (!text) {
    if (sink) reportAt(sink, node, "font has no text: the face stays as it was");
    return;
  }
  replaceText(settings->fontEntry, text);
  if (sink && archiveFindEntry(archive, text) < 0) {
    char message[240];
    std::snprintf(message, sizeof message,
                  "font names \"%.120s\", which the scenario archive does not hold: the system "
                  "face is used",
                  text);
    reportAt(sink, node, message);
  }
}

// The three selections, in the order they are applied.
struct Selection {
  const char* expression;
  void (*apply)(Settings* settings, xmlNodePtr node, const DiagnosticSink* sink);
};

const Selection kSelections[] = {
    {"/Settings/MenuMessageList/menuMessage", applyMenuMessage},
    {"/Settings/SaveInfomation/node()", applySaveInformation},
    {"/Settings/creditMessage", applyCreditMessage},
};

// The elements the selections reach through: one of any other name, or in another place, is
// never read, which an author who spelled "SaveInformation" the usual way should hear of.
struct Place {
  const char* elements;  // an expression selecting the elements of one place
  const char* names[5];  // the names read there
  const char* reason;
};

const Place kPlaces[] = {
    {"/*",
     {"Settings"},
     "the settings are read from a Settings root element, so every setting keeps its default"},
    {"/Settings/*",
     {"MenuMessageList", "SaveInfomation", "creditMessage", "font", "Comforts"},
     "Settings holds only MenuMessageList, SaveInfomation, creditMessage, font and Comforts"},
    {"/Settings/MenuMessageList/*", {"menuMessage"}, "MenuMessageList holds only menuMessage"},
};

void reportUnreadElements(XmlQuery* query, const DiagnosticSink* sink) {
  for (const Place& place : kPlaces) {
    if (xmlQuerySelect(query, place.elements) != 0) continue;
    for (int i = 0; i < xmlQueryCount(query); ++i) {
      xmlNodePtr node = xmlQueryItem(query, i);
      bool known = false;
      for (const char* name : place.names) known = known || (name && isElementNamed(node, name));
      if (known) continue;
      char message[240];
      std::snprintf(message, sizeof message, "\"%.60s\" is ignored: %s", elementName(node),
                    place.reason);
      reportAt(sink, node, message);
    }
  }
}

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

Settings* loadSettings(Archive* archive) { return loadSettingsObserved(archive, nullptr); }

Settings* loadSettingsObserved(Archive* archive, const DiagnosticSink* sink) {
  Settings* settings = createDefaults();
  if (!settings || !archive) return settings;
  XmlQuery* query = xmlQueryOpenEntryWithin(archive, "Settings.xml", kSettingsDocumentCap);
  if (!query) {
    if (sink && archiveFindEntry(archive, "Settings.xml") >= 0) {
      reportTo(sink, DiagDocumentUnreadable, 0, 0,
               "Settings.xml does not parse: every setting keeps its default");
    }
    return settings;
  }
  if (sink) reportUnreadElements(query, sink);
  for (const Selection& selection : kSelections) {
    if (xmlQuerySelect(query, selection.expression) != 0) continue;
    int count = xmlQueryCount(query);
    for (int i = 0; i < count; ++i) selection.apply(settings, xmlQueryItem(query, i), sink);
  }
  if (xmlQuerySelect(query, "/Settings/font") == 0) {
    int count = xmlQueryCount(query);
    for (int i = 0; i < count; ++i) applyFont(settings, archive, xmlQueryItem(query, i), sink);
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

const char* saveFailedText(const Settings* settings) {
  return textBufferData(settings->saveFailedText);
}

const char* gameFontName(const Settings* settings) {
  if (!settings) return nullptr;
  const char* name = textBufferData(settings->fontEntry);
  return name[0] ? name : nullptr;
}
