// The layer table is read from "/LayerList/Layer" elements of "Layers.xml" in document order.
// Each layer's values are the texts of its child elements; a later element of the same name
// replaces an earlier one, and one without text counts as absent. A layer whose required
// values are missing or malformed (a flag other than "true" or "false", an integer with
// anything after its digits or outside int range, a negative priority) is left out, and the
// others are still read. Names live in one string list; entries sit in an array that starts
// at 4 and doubles. The check that leaves a layer out also says which value failed and how, so
// that a tool given a sink can name it; the engine reads with none and builds no message.
#include "script/layer_definitions.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/array_growth.h"
#include "core/diagnostics.h"
#include "core/engine_alloc.h"
#include "core/number_text.h"
#include "resources/archive.h"
#include "resources/xml_query.h"
#include "script/containers.h"
#include "script/document_caps.h"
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

// The highest priority the layer manager makes a layer for; it keeps 255 for its top sentinel.
constexpr int kHighestDrawnPriority = 254;

struct LayerTexts {
  const char* text[FieldCount];
  xmlNodePtr node[FieldCount];  // the element each text came from, or null when absent
};

// Keeps the text of every recognised child element; the last of each name wins.
LayerTexts collectTexts(xmlNodePtr layer) {
  LayerTexts texts{};
  for (xmlNodePtr child = layer->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    const char* name = reinterpret_cast<const char*>(child->name);
    for (int field = 0; field < FieldCount; ++field) {
      if (std::strcmp(name, kFieldNames[field]) != 0) continue;
      texts.text[field] = nodeText(child);
      texts.node[field] = child;
    }
  }
  return texts;
}

// Why a layer is invalid: the first value, in the order they are read, that does not fit.
enum LayerFault { FaultNone, FaultNoText, FaultNotFlag, FaultNotInteger, FaultNegative };

struct LayerCheck {
  LayerFault fault;
  int field;
};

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

// Fills every value of the entry except its name and buffer; a fault when the layer is invalid.
LayerCheck readValues(const LayerTexts& texts, LayerDefinition* entry) {
  if (!texts.text[FieldName]) return {FaultNoText, FieldName};
  for (int field = FieldPriority; field < FieldCount; ++field) {
    if (!texts.text[field]) return {FaultNoText, field};
  }
  if (!readFlag(texts.text[FieldIsUpdateLowerLayer], &entry->isUpdateLowerLayer)) {
    return {FaultNotFlag, FieldIsUpdateLowerLayer};
  }
  if (!readFlag(texts.text[FieldIsClearUpperLayer], &entry->isClearUpperLayer)) {
    return {FaultNotFlag, FieldIsClearUpperLayer};
  }
  entry->updateFromPriority = -1;
  if (texts.text[FieldUpdateFromPriority] &&
      !readStrictInteger(texts.text[FieldUpdateFromPriority], &entry->updateFromPriority)) {
    return {FaultNotInteger, FieldUpdateFromPriority};
  }
  if (!readStrictInteger(texts.text[FieldPriority], &entry->priority)) {
    return {FaultNotInteger, FieldPriority};
  }
  if (entry->priority < 0) return {FaultNegative, FieldPriority};
  int* const positions[] = {&entry->x, &entry->y, &entry->width, &entry->height};
  for (int field = FieldX; field < FieldCount; ++field) {
    if (!readStrictInteger(texts.text[field], positions[field - FieldX])) {
      return {FaultNotInteger, field};
    }
  }
  return {FaultNone, 0};
}

int lineOf(xmlNodePtr node) { return static_cast<int>(xmlGetLineNo(node)); }

// What is wrong with a text readStrictInteger refuses: no integer at all, or one beyond int.
const char* integerFault(const char* text) {
  constexpr NumberRule kAnyInteger = {NumberWholeText, NumberRefuse, LLONG_MIN, LLONG_MAX};
  long long value = 0;
  if (readDecimal(text, std::strlen(text), kAnyInteger, &value) == NumberNotANumber) {
    return "is not an integer";
  }
  return "is beyond the range of an int";
}

// Names the value that left the layer out, at the element that holds it, or at the layer
// when the element is missing.
void reportSkippedLayer(const DiagnosticSink* sink, xmlNodePtr layer, const LayerTexts& texts,
                        LayerCheck check) {
  if (!sink) return;
  xmlNodePtr node = texts.node[check.field];
  int line = lineOf(node ? node : layer);
  if (check.fault == FaultNoText && check.field == FieldName) {
    reportTo(sink, DiagLayerSkipped, line, 0, "a layer without a name is skipped");
    return;
  }
  const char* field = kFieldNames[check.field];
  const char* text = texts.text[check.field];
  char reason[200];
  switch (check.fault) {
    case FaultNoText:
      std::snprintf(reason, sizeof reason, node ? "its %s is empty" : "it has no %s", field);
      break;
    case FaultNotFlag:
      std::snprintf(reason, sizeof reason, "%s \"%.60s\" is neither \"true\" nor \"false\"", field,
                    text);
      break;
    case FaultNotInteger:
      std::snprintf(reason, sizeof reason, "its %s \"%.60s\" %s", field, text, integerFault(text));
      break;
    default:
      std::snprintf(reason, sizeof reason, "its %s \"%.60s\" is negative", field, text);
      break;
  }
  char message[360];
  std::snprintf(message, sizeof message, "layer \"%.120s\" is skipped: %s", texts.text[FieldName],
                reason);
  reportTo(sink, DiagLayerSkipped, line, 0, message);
}

// A layer the table keeps but the game still never shows: one the layer manager refuses for
// its priority, or one whose name an earlier shown layer already has, since a layer command
// and a save reach only the last layer of a name and the earlier one stays empty.
void reportUnshownLayer(const DiagnosticSink* sink, const LayerDefinitions* definitions,
                        const LayerTexts& texts, const LayerDefinition& entry) {
  if (!sink) return;
  const char* name = texts.text[FieldName];
  char message[300];
  if (entry.priority > kHighestDrawnPriority) {
    std::snprintf(message, sizeof message,
                  "layer \"%.120s\" is skipped: its priority \"%.60s\" is above %d, the highest "
                  "a layer can be drawn at",
                  name, texts.text[FieldPriority], kHighestDrawnPriority);
    reportTo(sink, DiagLayerSkipped, lineOf(texts.node[FieldPriority]), 0, message);
    return;
  }
  for (int i = 0; i < definitions->definitionCount; ++i) {
    const LayerDefinition& earlier = definitions->definitions[i];
    if (earlier.priority > kHighestDrawnPriority ||
        std::strcmp(stringListGet(definitions->names, earlier.nameIndex), name) != 0) {
      continue;
    }
    std::snprintf(message, sizeof message,
                  "layer \"%.120s\" repeats the name of an earlier layer, which is then never "
                  "shown: the name's commands reach only this one",
                  name);
    reportTo(sink, DiagLayerSkipped, lineOf(texts.node[FieldName]), 0, message);
    return;
  }
}

// Room for one more entry: 4 at first, then doubling. False when memory is short.
bool reserveEntry(LayerDefinitions* definitions) {
  return growArrayOf(&definitions->definitions, &definitions->definitionCapacity,
                     definitions->definitionCount + 1, 4);
}

// Reads one Layer element into the table; an invalid layer leaves the entries unchanged.
void readLayer(LayerDefinitions* definitions, xmlNodePtr layer, const DiagnosticSink* sink) {
  LayerTexts texts = collectTexts(layer);
  LayerDefinition entry{};
  LayerCheck check = readValues(texts, &entry);
  if (check.fault != FaultNone) {
    reportSkippedLayer(sink, layer, texts, check);
    return;
  }
  if (!reserveEntry(definitions)) return;
  entry.nameIndex = stringListAppend(definitions->names, texts.text[FieldName]);
  if (entry.nameIndex < 0 || !stringListGet(definitions->names, entry.nameIndex)) return;
  entry.value = createTextBuffer();
  if (!entry.value) return;
  reportUnshownLayer(sink, definitions, texts, entry);
  definitions->definitions[definitions->definitionCount++] = entry;
}

// The entry at i, or null when i is out of range.
const LayerDefinition* entryAt(const LayerDefinitions* definitions, int i) {
  if (!definitions || i < 0 || i >= definitions->definitionCount) return nullptr;
  return &definitions->definitions[i];
}

}  // namespace

LayerDefinitions* loadLayerDefinitions(Archive* archive) {
  return loadLayerDefinitionsObserved(archive, nullptr);
}

LayerDefinitions* loadLayerDefinitionsObserved(Archive* archive, const DiagnosticSink* sink) {
  if (!archive) return nullptr;
  auto* definitions = static_cast<LayerDefinitions*>(engineCalloc(1, sizeof(LayerDefinitions)));
  if (!definitions) return nullptr;
  definitions->names = createStringList();
  XmlQuery* query = definitions->names
                        ? xmlQueryOpenEntryWithin(archive, "Layers.xml", kLayersDocumentCap)
                        : nullptr;
  if (!query) {
    if (sink && definitions->names) {
      reportTo(sink, DiagNoLayers, 0, 0,
               archiveFindEntry(archive, "Layers.xml") >= 0
                   ? "Layers.xml does not parse: the game cannot start"
                   : "Layers.xml is missing: the game cannot start");
    }
    destroyLayerDefinitions(definitions);
    return nullptr;
  }
  if (xmlQuerySelect(query, "/LayerList/Layer") == 0) {
    int count = xmlQueryCount(query);
    for (int i = 0; i < count; ++i) readLayer(definitions, xmlQueryItem(query, i), sink);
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

namespace {

// The priorities the layer manager gives a layer; others make none.
bool hasLayer(const LayerDefinition& entry) {
  return entry.priority >= 0 && entry.priority <= kHighestDrawnPriority;
}

// True when definition above lies above definition below in the layer manager's list.
bool liesAbove(const LayerDefinitions* definitions, int above, int below) {
  const LayerDefinition& a = definitions->definitions[above];
  const LayerDefinition& b = definitions->definitions[below];
  return a.priority > b.priority || (a.priority == b.priority && above > below);
}

}  // namespace

void clearValuesAbove(LayerDefinitions* definitions, int i) {
  const LayerDefinition* clearing = entryAt(definitions, i);
  if (!clearing || !clearing->isClearUpperLayer || !hasLayer(*clearing)) return;
  for (int j = 0; j < definitions->definitionCount; ++j) {
    LayerDefinition& entry = definitions->definitions[j];
    if (j != i && hasLayer(entry) && liesAbove(definitions, j, i)) textBufferClear(entry.value);
  }
}

int layerWithValue(const LayerDefinitions* definitions, const TextBuffer* value) {
  if (!definitions || !value) return -1;
  for (int i = 0; i < definitions->definitionCount; ++i) {
    if (definitions->definitions[i].value == value) return i;
  }
  return -1;
}
