// The comforts are read apart from the settings proper: the settings' reader reads only its
// own elements, so a game written before the comforts existed is read exactly as it was.
#include "script/comforts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/diagnostics.h"
#include "core/number_text.h"
#include "core/utf8_text.h"
#include "resources/xml_query.h"
#include "script/document_caps.h"

namespace {

// Ties the name of an element under Comforts to the flag its presence turns on; loadComforts sets
// the flag through the member pointer.
struct Switch {
  const char* name;
  bool Comforts::*on;
};

// A name missing here never reaches readSetting, so a new comfort needs a row even when it has a
// reader there. A row with no branch in readSetting, such as backlog or skip, is a plain switch
// whose text is not looked at.
const Switch kSwitches[] = {
    {"smoothText", &Comforts::smoothText},
    {"clickMarker", &Comforts::clickMarker},
    {"textSpeed", &Comforts::textSpeed},
    {"backlog", &Comforts::backlog},
    {"skip", &Comforts::skip},
    {"auto", &Comforts::autoMode},
    {"hideWindow", &Comforts::hideWindow},
    {"quickSave", &Comforts::quickSave},
    {"windowScale", &Comforts::windowScale},
    {"panel", &Comforts::panel},
    {"rollback", &Comforts::rollback},
    {"saveScreen", &Comforts::saveScreen},
    {"confirm", &Comforts::confirm},
    {"quickMenu", &Comforts::quickMenu},
    {"preferences", &Comforts::preferences},
};

// The attributes of the preferences element and the texts they set.
struct PreferenceText {
  const char* attribute;
  // The type fixes the field at 64 bytes, so a field of another size cannot be listed without a
  // change here and to the sizeof that goes with it.
  char (PreferenceTexts::*field)[64];
  const char* english;
};

// Used twice: defaultComforts copies the third column in, then readSetting replaces those texts
// whose attribute is present.
const PreferenceText kPreferenceTexts[] = {
    {"entry", &PreferenceTexts::entry, "Preferences"},
    {"textSpeed", &PreferenceTexts::textSpeed, "Text speed"},
    {"autoPause", &PreferenceTexts::autoPause, "Auto-mode pause"},
    {"music", &PreferenceTexts::music, "Music volume"},
    {"sound", &PreferenceTexts::sound, "Sound volume"},
    {"fullScreen", &PreferenceTexts::fullScreen, "Full screen"},
    {"scale", &PreferenceTexts::scale, "Window scale"},
    {"on", &PreferenceTexts::on, "on"},
    {"off", &PreferenceTexts::off, "off"},
};

struct ConfirmText {
  const char* name;
  char (ConfirmTexts::*text)[kComfortTextBytes];
  const char* defaultText;
};

// The names are also spelled out in the message of readConfirmTexts, which has to change along
// with the rows.
const ConfirmText kConfirmTexts[] = {
    {"overwrite", &ConfirmTexts::overwrite, "Overwrite this save?"},
    {"load", &ConfirmTexts::load, "Load this save? What has not been saved is lost."},
    {"quit", &ConfirmTexts::quit, "Quit the game?"},
    {"returnToStart", &ConfirmTexts::returnToStart,
     "Return to the start? What has not been saved is lost."},
    {"menuEntry", &ConfirmTexts::menuEntry, "Return to start"},
};

// Copies text into a comfort's text, cut back to a whole character when it is too long; false
// when it was cut.
bool copyComfortText(char (&to)[kComfortTextBytes], const char* text) {
  size_t length = std::strlen(text);
  // The end needs a byte too: 255 bytes still fit whole, 256 are cut.
  bool whole = length < sizeof to;
  // A three-byte character that starts at offset 254 would not fit in the 255 bytes left, so 254
  // are kept.
  if (!whole) length = utf8WholeLength(text, sizeof to - 1);
  std::memcpy(to, text, length);
  to[length] = '\0';
  return whole;
}

// A whole number in [low, high], blanks around it allowed.
bool readBounded(const char* text, int low, int high, int* out) {
  const NumberRule rule = {NumberWholeText, NumberRefuse, low, high};
  long long number = 0;
  size_t length = std::strlen(text);
  // Trailing blanks are dropped by shortening the length, as the text itself is const: "200 \n"
  // goes from 5 to 3. Testing the length first keeps an all-blank text from being read before its
  // start.
  while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t' ||
                        text[length - 1] == '\n' || text[length - 1] == '\r')) {
    --length;
  }
  // The output is written only on success, so a refused number leaves the caller's default in
  // place.
  if (readDecimal(text, length, rule, &number) != NumberRead) return false;
  *out = static_cast<int>(number);
  return true;
}

// "#rrggbb".
bool readColour(const char* text, uint32_t* out) {
  // The length is exact, so a blank on either side is refused; both callers pass words that sscanf
  // has already split at blanks.
  if (std::strlen(text) != 7 || text[0] != '#') return false;
  uint32_t value = 0;
  for (int i = 1; i < 7; ++i) {
    char c = text[i];
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return false;
    // Each digit moves the earlier ones up four bits, so "#1a2b3c" ends as 0x1a2b3c. The result is
    // stored only once all six digits have passed.
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  *out = value;
  return true;
}

// "shadow", "outline", either followed by a blank and a colour, or nothing.
bool readEdge(const char* text, Comforts* comforts) {
  char word[16] = "";
  char colour[16] = "";
  // The width of 15 leaves room for the end in each 16-byte buffer. The result is negative for a
  // blank text, 1 for an edge alone and 2 with a colour.
  int fields = std::sscanf(text, " %15s %15s", word, colour);
  if (fields <= 0) return true;
  if (std::strcmp(word, "shadow") == 0) {
    // The edge is stored before the colour is checked, so "shadow red" changes it and still
    // returns false. The caller therefore has to pass a copy it can throw away.
    comforts->smoothEdge = EdgeShadow;
  } else if (std::strcmp(word, "outline") == 0) {
    comforts->smoothEdge = EdgeOutline;
  } else {
    return false;
  }
  return fields < 2 || readColour(colour, &comforts->edgeColour);
}

// A colour "#rrggbb", an opacity 0 to 255, or both with a blank between, in either order.
bool readPanel(const char* text, Comforts* comforts) {
  char words[2][16] = {"", ""};
  // A blank text gives a negative count, and the loop below then does not run.
  int fields = std::sscanf(text, " %15s %15s", words[0], words[1]);
  bool colourSeen = false;
  bool opacitySeen = false;
  for (int i = 0; i < fields; ++i) {
    // The leading '#' alone decides which kind a word is. "200 #102030" sets opacity 200 and
    // colour 0x102030, while "100 200" fails at its second word because an opacity was already
    // seen.
    if (words[i][0] == '#') {
      if (colourSeen || !readColour(words[i], &comforts->panelColour)) return false;
      colourSeen = true;
    } else {
      if (opacitySeen || !readBounded(words[i], 0, 255, &comforts->panelOpacity)) return false;
      opacitySeen = true;
    }
  }
  // The starred conversions skip two words without counting them, so the scan returns 1 only when
  // a third word follows.
  char rest[2] = "";
  // A third word is no part of the setting.
  return std::sscanf(text, " %*15s %*15s %1s", rest) != 1;
}

// The quoted text stops at 60 bytes so that a long one does not push the expected form out of the
// message.
void reportSetting(const DiagnosticSink* sink, xmlNodePtr node, const char* name, const char* text,
                   const char* expected) {
  if (!sink) return;
  char message[300];
  std::snprintf(message, sizeof message, "Comforts/%s \"%.60s\" is not %s: its default stays", name,
                text, expected);
  reportTo(sink, DiagSettingSkipped, static_cast<int>(xmlGetLineNo(node)), 0, message);
}

// Copies text into a field of size bytes, cut at a character's start.
void copyText(const char* text, char* field, size_t size) {
  // One byte is kept back for the end, so size must be at least 1 or the subtraction wraps. The
  // smaller of the two lengths keeps the limit within the text.
  size_t length = utf8WholeLength(text, std::min(std::strlen(text), size - 1));
  std::memcpy(field, text, length);
  field[length] = '\0';
}

void reportAt(const DiagnosticSink* sink, xmlNodePtr node, const char* message) {
  if (sink) reportTo(sink, DiagSettingSkipped, static_cast<int>(xmlGetLineNo(node)), 0, message);
}

// One text of the confirm comfort from its element; an empty one keeps the default.
void readConfirmText(ConfirmTexts* texts, xmlNodePtr node, const ConfirmText& entry,
                     const DiagnosticSink* sink) {
  const char* text = nodeText(node);
  char message[200];
  // strspn counts the leading blanks; if the end comes right after them, the text holds nothing
  // else. The null test has to come first.
  if (!text || text[std::strspn(text, " \t\r\n")] == '\0') {
    std::snprintf(message, sizeof message, "Comforts/confirm/%s has no text: it is ignored",
                  entry.name);
    reportAt(sink, node, message);
    return;
  }
  // A text that was cut is still used; the report only tells of the loss. Blanks around the words
  // are copied as they stand.
  if (!copyComfortText(texts->*entry.text, text)) {
    std::snprintf(message, sizeof message,
                  "Comforts/confirm/%s is longer than %d bytes: the rest is left out", entry.name,
                  kComfortTextBytes - 1);
    reportAt(sink, node, message);
  }
}

// The texts of the confirm comfort, one child element each.
void readConfirmTexts(ConfirmTexts* texts, xmlNodePtr confirm, const DiagnosticSink* sink) {
  for (xmlNodePtr node = confirm->children; node; node = node->next) {
    // The line breaks and comments between the elements are children too and are passed over
    // without a report.
    if (node->type != XML_ELEMENT_NODE) continue;
    const char* name = reinterpret_cast<const char*>(node->name);
    const ConfirmText* found = nullptr;
    for (const ConfirmText& entry : kConfirmTexts) {
      if (std::strcmp(name, entry.name) == 0) found = &entry;
    }
    if (found) {
      readConfirmText(texts, node, *found, sink);
      continue;
    }
    char message[240];
    std::snprintf(message, sizeof message,
                  "Comforts/confirm/%.60s is ignored: confirm holds only overwrite, load, quit, "
                  "returnToStart and menuEntry",
                  name);
    reportAt(sink, node, message);
  }
}

// A text of the comfort's element from its attribute, cut to the field at a character's start.
void readText(xmlNodePtr node, const char* attribute, char* field, size_t size) {
  const char* text = nodeAttribute(node, attribute);
  // Without a text from the attribute the field keeps what defaultComforts put there.
  if (text) copyText(text, field, size);
}

// Every attribute of the quick menu's element is a word of it; which attributes name words is
// the quick menu's to know, so that a new word needs no change here.
void readQuickMenuTexts(xmlNodePtr node, Comforts* comforts) {
  for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
    const char* name = reinterpret_cast<const char*>(attribute->name);
    const char* text = nodeAttribute(node, name);
    // A name of 16 bytes or more is skipped rather than cut, since a shortened name would be a
    // different one.
    if (!text || std::strlen(name) >= sizeof comforts->quickMenuTexts[0].name) continue;
    // Words beyond the twelfth are dropped without a report.
    if (comforts->quickMenuTextCount == kQuickMenuTexts) return;
    ComfortText& word = comforts->quickMenuTexts[comforts->quickMenuTextCount++];
    copyText(name, word.name, sizeof word.name);
    copyText(text, word.text, sizeof word.text);
  }
}

// Called once the comfort is already on, so nothing here turns it off. Comforts set by attributes
// or child elements are handled first and return; the rest are set by the element's own text.
void readSetting(Comforts* comforts, xmlNodePtr node, const char* name,
                 const DiagnosticSink* sink) {
  if (std::strcmp(name, "quickMenu") == 0) {
    readQuickMenuTexts(node, comforts);
    return;
  }
  if (std::strcmp(name, "saveScreen") == 0) {
    readText(node, "save", comforts->saveHeading, sizeof comforts->saveHeading);
    readText(node, "load", comforts->loadHeading, sizeof comforts->loadHeading);
    return;
  }
  if (std::strcmp(name, "confirm") == 0) {
    readConfirmTexts(&comforts->confirmTexts, node, sink);
    return;
  }
  if (std::strcmp(name, "preferences") == 0) {
    for (const PreferenceText& text : kPreferenceTexts) {
      char* field = comforts->preferenceTexts.*text.field;
      // The size comes from the member, because sizeof field would give the size of a pointer.
      readText(node, text.attribute, field, sizeof(PreferenceTexts::entry));
    }
    return;
  }
  const char* text = nodeText(node);
  if (!text) return;
  bool blank = text[std::strspn(text, " \t\r\n")] == '\0';
  // An element that only switches its comfort on is normal, so a blank text keeps the default
  // without a report.
  if (blank) return;
  // Both bounds are allowed values. The expected text repeats them in words, so the two must
  // change together.
  struct Number {
    const char* name;
    int Comforts::*field;
    int low, high;
    const char* expected;
  };
  static const Number numbers[] = {
      {"clickMarker", &Comforts::markerPeriod, 100, 10000, "a blink period of 100 to 10000 ms"},
      {"textSpeed", &Comforts::charactersPerSecond, 1, 1000, "1 to 1000 characters a second"},
      {"auto", &Comforts::autoPause, 0, 60000, "a pause of 0 to 60000 ms"},
      {"windowScale", &Comforts::scale, 1, 3, "a scale of 1, 2 or 3"},
  };
  for (const Number& number : numbers) {
    if (std::strcmp(name, number.name) != 0) continue;
    // A textSpeed of 0 is below its low bound of 1: it is reported, and the speed stays 40.
    if (!readBounded(text, number.low, number.high, &(comforts->*number.field))) {
      reportSetting(sink, node, name, text, number.expected);
    }
    return;
  }
  if (std::strcmp(name, "panel") == 0) {
    // readPanel stores each word as it goes. With "#102030 300" the colour is already set when 300
    // is refused, so the work is done on a copy and neither value is kept.
    Comforts tried = *comforts;
    if (readPanel(text, &tried)) {
      *comforts = tried;
    } else {
      reportSetting(sink, node, name, text, "a colour #rrggbb and an opacity of 0 to 255");
    }
    return;
  }
  if (std::strcmp(name, "smoothText") == 0) {
    // A copy again, because readEdge can store the edge and then refuse the colour.
    Comforts tried = *comforts;
    if (readEdge(text, &tried)) {
      *comforts = tried;
    } else {
      reportSetting(sink, node, name, text, "\"shadow\" or \"outline\", with a colour #rrggbb");
    }
  }
}

}  // namespace

Comforts defaultComforts() {
  // The empty braces zero the whole record: each switch is off, smoothEdge is EdgeNone and the
  // count of quick menu words is 0, which readQuickMenuTexts relies on when it appends.
  Comforts comforts{};
  comforts.edgeColour = 0x000000;
  comforts.markerPeriod = 800;
  comforts.charactersPerSecond = 40;
  comforts.autoPause = 1500;
  comforts.scale = 1;
  comforts.panelColour = 0x000000;
  comforts.panelOpacity = 176;
  std::strcpy(comforts.saveHeading, "Save");
  std::strcpy(comforts.loadHeading, "Load");
  for (const ConfirmText& entry : kConfirmTexts) {
    (void)copyComfortText(comforts.confirmTexts.*entry.text, entry.defaultText);
  }
  for (const PreferenceText& text : kPreferenceTexts) {
    std::snprintf(comforts.preferenceTexts.*text.field, sizeof(PreferenceTexts::entry), "%s",
                  text.english);
  }
  return comforts;
}

Comforts loadComforts(Archive* archive, const DiagnosticSink* sink) {
  // Starting from the defaults lets each early end, and each setting that is refused, leave a
  // complete record.
  Comforts comforts = defaultComforts();
  XmlQuery* query = xmlQueryOpenEntryWithin(archive, "Settings.xml", kSettingsDocumentCap);
  if (!query) return comforts;
  // A nonzero result covers settings without a Comforts element, or with an empty one; the
  // defaults then go back unchanged.
  if (xmlQuerySelect(query, "/Settings/Comforts/*") == 0) {
    for (int i = 0; i < xmlQueryCount(query); ++i) {
      xmlNodePtr node = xmlQueryItem(query, i);
      if (!node || node->type != XML_ELEMENT_NODE) continue;
      const char* name = reinterpret_cast<const char*>(node->name);
      bool known = false;
      for (const Switch& entry : kSwitches) {
        if (std::strcmp(name, entry.name) != 0) continue;
        // The flag is set before the setting is read, so a comfort with a bad setting is still on,
        // with its default value.
        comforts.*entry.on = true;
        known = true;
      }
      if (known) {
        readSetting(&comforts, node, name, sink);
      } else if (sink) {
        char message[200];
        std::snprintf(message, sizeof message, "Comforts/%.60s is no comfort the engine knows",
                      name);
        reportTo(sink, DiagSettingSkipped, static_cast<int>(xmlGetLineNo(node)), 0, message);
      }
    }
  }
  // Names and texts read above belong to the document. The record holds copies of the characters,
  // so it stays valid after the close.
  xmlQueryClose(query);
  return comforts;
}
