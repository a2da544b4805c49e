// The layer table is read from "/LayerList/Layer" elements of "Layers.xml" in document order.
// Each layer's values are the texts of its child elements; a later element of the same name
// replaces an earlier one, and one without text counts as absent. A layer whose required
// values are missing or malformed (a flag other than "true" or "false", an integer with
// anything after its digits or outside int range, a negative priority) is left out, and the
// others are still read. Names live in one string list; entries sit in an array that starts
// at 4 and doubles.
#include "script/layer_definitions.h"

#include <cstring>

#include "core/array_growth.h"
#include "core/engine_alloc.h"
#include "core/number_text.h"
#include "resources/xml_query.h"
#include "script/containers.h"
#include "script/text_buffer.h"

namespace {

// The child elements a layer is read from, in the order of their slots in LayerTexts.
enum LayerField {
  FieldName,
  FieldIsUpdateLowerLayer,
  FieldIsClearUpperLayer,
  FieldUpdateFromPriority,
  FieldPriority,
  FieldX,
  FieldY,
  FieldWidth,
  FieldHeight,
  FieldCount
};

const char* const kFieldNames[FieldCount] = {"name",
                                             "isUpdateLowerLayer",
                                             "isClearUpperLayer",
                                             "updateFromPriority",
                                             "priority",
                                             "x",
                                             "y",
                                             "width",
                                             "height"};

struct LayerTexts {
  const char* text[FieldCount];
};

// Keeps the text of every recognised child element; the last of each name wins.
LayerTexts collectTexts(xmlNodePtr layer) {
  LayerTexts texts{};
  for (xmlNodePtr child = layer->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    const char* name = reinterpret_cast<const char*>(child->name);
    for (int field = 0; field < FieldCount; ++field) {
      if (std::strcmp(name, kFieldNames[field]) == 0) texts.text[field] = nodeText(child);
    }
  }
  return texts;
}

// A flag: absent gives false; otherwise exactly "true" or "false". False when malformed.
bool readFlag(const char* text, bool* flag) {
  if (!text || std::strcmp(text, "false") == 0) {
    *flag = false;
    return true;
  }
  if (std::strcmp(text, "true") == 0) {
    *flag = true;
    return true;
  }
  return false;
}

// Fills every value of the entry except its name and buffer; false when the layer is invalid.
bool readValues(const LayerTexts& texts, LayerDefinition* entry) {
  if (!texts.text[FieldName]) return false;
  for (int field = FieldPriority; field < FieldCount; ++field) {
    if (!texts.text[field]) return false;
  }
  if (!readFlag(texts.text[FieldIsUpdateLowerLayer], &entry->isUpdateLowerLayer)) return false;
  if (!readFlag(texts.text[FieldIsClearUpperLayer], &entry->isClearUpperLayer)) return false;
  entry->updateFromPriority = -1;
  if (texts.text[FieldUpdateFromPriority] &&
      !readStrictInteger(texts.text[FieldUpdateFromPriority], &entry->updateFromPriority)) {
    return false;
  }
  if (!readStrictInteger(texts.text[FieldPriority], &entry->priority) || entry->priority < 0) {
    return false;
  }
  return readStrictInteger(texts.text[FieldX], &entry->x) &&
         readStrictInteger(texts.text[FieldY], &entry->y) &&
         readStrictInteger(texts.text[FieldWidth], &entry->width) &&
         readStrictInteger(texts.text[FieldHeight], &entry->height);
}

// Room for one more entry: 4 at first, then doubling. False when memory is short.
bool reserveEntry(LayerDefinitions* definitions) {
  return growArrayOf(&definitions->definitions, &definitions->definitionCapacity,
                     definitions->definitionCount + 1, 4);
}

// Reads one Layer element into the table; an invalid layer leaves the entries unchanged.
void readLayer(LayerDefinitions* definitions, xmlNodePtr layer) {
  LayerTexts texts = collectTexts(layer);
  LayerDefinition entry{};
  if (!readValues(texts, &entry) || !reserveEntry(definitions)) return;
  entry.nameIndex = stringListAppend(definitions->names, texts.text[FieldName]);
  if (entry.nameIndex < 0 || !stringListGet(definitions->names, entry.nameIndex)) return;
  entry.value = createTextBuffer();
  if (!entry.value) return;
  definitions->definitions[definitions->definitionCount++] = entry;
}

// The entry at i, or null when i is out of range.
const LayerDefinition* entryAt(const LayerDefinitions* definitions, int i) {
  if (!definitions || i < 0 || i >= definitions->definitionCount) return nullptr;
  return &definitions->definitions[i];
}

}  // namespace

LayerDefinitions* loadLayerDefinitions(Archive* archive) {
  if (!archive) return nullptr;
  auto* definitions = static_cast<LayerDefinitions*>(engineCalloc(1, sizeof(LayerDefinitions)));
  if (!definitions) return nullptr;
  definitions->names = createStringList();
  XmlQuery* query = definitions->names ? xmlQueryOpenEntry(archive, "Layers.xml") : nullptr;
  if (!query) {
    destroyLayerDefinitions(definitions);
    return nullptr;
  }
  if (xmlQuerySelect(query, "/LayerList/Layer") == 0) {
    int count = xmlQueryCount(query);
    for (int i = 0; i < count; ++i) readLayer(definitions, xmlQueryItem(query, i));
  }
  xmlQueryClose(query);
  return definitions;
}

void destroyLayerDefinitions(LayerDefinitions* definitions) {
  if (!definitions) return;
  for (int i = 0; i < definitions->definitionCount; ++i) {
    destroyTextBuffer(definitions->definitions[i].value);
  }
  destroyStringList(definitions->names);
  engineFree(definitions->definitions);
  engineFree(definitions);
}

int layerCount(const LayerDefinitions* definitions) {
  return definitions ? definitions->definitionCount : 0;
}

const char* layerName(const LayerDefinitions* definitions, int i) {
  const LayerDefinition* entry = entryAt(definitions, i);
  return entry ? stringListGet(definitions->names, entry->nameIndex) : nullptr;
}

TextBuffer* layerValue(const LayerDefinitions* definitions, int i) {
  const LayerDefinition* entry = entryAt(definitions, i);
  return entry ? entry->value : nullptr;
}

bool layerIsUpdateLowerLayer(const LayerDefinitions* definitions, int i) {
  const LayerDefinition* entry = entryAt(definitions, i);
  return entry ? entry->isUpdateLowerLayer : false;
}

bool layerIsClearUpperLayer(const LayerDefinitions* definitions, int i) {
  const LayerDefinition* entry = entryAt(definitions, i);
  return entry ? entry->isClearUpperLayer : false;
}

int layerUpdateFromPriority(const LayerDefinitions* definitions, int i) {
  const LayerDefinition* entry = entryAt(definitions, i);
  return entry ? entry->updateFromPriority : 0;
}

int layerPriority(const LayerDefinitions* definitions, int i) {
  const LayerDefinition* entry = entryAt(definitions, i);
  return entry ? entry->priority : 0;
}

int layerX(const LayerDefinitions* definitions, int i) {
  const LayerDefinition* entry = entryAt(definitions, i);
  return entry ? entry->x : 0;
}

int layerY(const LayerDefinitions* definitions, int i) {
  const LayerDefinition* entry = entryAt(definitions, i);
  return entry ? entry->y : 0;
}

int layerWidth(const LayerDefinitions* definitions, int i) {
  const LayerDefinition* entry = entryAt(definitions, i);
  return entry ? entry->width : 0;
}

int layerHeight(const LayerDefinitions* definitions, int i) {
  const LayerDefinition* entry = entryAt(definitions, i);
  return entry ? entry->height : 0;
}
