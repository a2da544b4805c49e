// The layers a game declares in "Layers.xml" of the scenario archive: names, priorities,
// positions, sizes and redraw rules, read once into a table that lives with the script
// context. Each entry also keeps, in its value buffer, the name of the image last given to it.
#pragma once

struct Archive;
struct DiagnosticSink;
struct StringList;
struct TextBuffer;

struct LayerDefinition {
  int nameIndex;  // index of the name in names
  bool isUpdateLowerLayer;
  bool isClearUpperLayer;
  int updateFromPriority;  // -1 when absent
  int priority;            // >= 0
  int x, y, width, height;
  TextBuffer* value;  // the image last given to this layer
};

struct LayerDefinitions {
  StringList* names;
  LayerDefinition* definitions;
  int definitionCapacity;  // 0, then 4, doubling
  int definitionCount;
};

// The table read from "Layers.xml", or null when it is missing, does not parse, or memory is
// short. A document without layers gives an empty table.
LayerDefinitions* loadLayerDefinitions(Archive* archive);
// The same table, telling the sink of every layer left out and why, of a kept layer the game
// never shows (a priority above 254, or a name an earlier shown layer has), and of a
// "Layers.xml" that is missing or does not parse. A null sink is loadLayerDefinitions.
LayerDefinitions* loadLayerDefinitionsObserved(Archive* archive, const DiagnosticSink* sink);
void destroyLayerDefinitions(LayerDefinitions* definitions);  // null is ignored

// Each accessor returns null or 0 for an index out of range.
int layerCount(const LayerDefinitions* definitions);
const char* layerName(const LayerDefinitions* definitions, int i);
TextBuffer* layerValue(const LayerDefinitions* definitions, int i);
bool layerIsUpdateLowerLayer(const LayerDefinitions* definitions, int i);
bool layerIsClearUpperLayer(const LayerDefinitions* definitions, int i);
int layerUpdateFromPriority(const LayerDefinitions* definitions, int i);
int layerPriority(const LayerDefinitions* definitions, int i);
int layerX(const LayerDefinitions* definitions, int i);
int layerY(const LayerDefinitions* definitions, int i);
int layerWidth(const LayerDefinitions* definitions, int i);
int layerHeight(const LayerDefinitions* definitions, int i);

// The value text of layer i was just given a picture: when i clears the layers above it, the
// value texts of exactly the layers the layer manager empties then become empty too, so that
// what a save records is what the screen shows. The manager's list holds the layers of
// priorities 0 to 254 by ascending priority, a later definition above an earlier one of the
// same priority; a definition outside that range has no layer, clears nothing and is never
// cleared.
void clearValuesAbove(LayerDefinitions* definitions, int i);
// The index of the definition whose value text is value, or -1.
int layerWithValue(const LayerDefinitions* definitions, const TextBuffer* value);
