// Each cap is a sum of what the writer can put in the document. A byte of a text takes at most
// six in the file ("&quot;" in an attribute; a byte that is not UTF-8 becomes the three of
// U+FFFD). A statement's argument and the file name are at most 127 bytes, a text block 511; an
// expanded text (the message, the chapter name) is given sixteen times its block, which covers
// a number for every placeholder and a chapter name repeated in it, and a choice list a
// thousand choices of a 127-byte label and text.
#include "persistence/save_caps.h"

#include <algorithm>
#include <cstring>

#include "resources/xml_query.h"
#include "script/containers.h"
#include "script/layer_definitions.h"
#include "script/script_context.h"
#include "script/settings.h"

namespace {

constexpr long kEscaped = 6;          // the most bytes one byte of a text takes in the file
constexpr long kSkeleton = 4L << 10;  // declaration, sections, tags and the rectangle
constexpr long kLine = 64;            // an item's tags, attribute and indent, and a number
constexpr long kExpanded = 16L * kTextLimit;
constexpr long kChoiceAllowance = 1000;
constexpr long kStatusTexts = 5;  // the file name and the mask, trans, music and title texts
constexpr long kMargin = 4;
constexpr long kFloor = 1L << 20;

long escaped(const char* text) {
  return text ? kEscaped * static_cast<long>(std::strlen(text)) : 0;
}

// The lines of the declared variables of one kind, a number each.
long variableLines(const StringList* names) {
  long total = 0;
  for (int i = 0; names && i < stringListCount(names); ++i) {
    total += kLine + escaped(stringListGet(names, i));
  }
  return total;
}

long layerLines(const LayerDefinitions* layers) {
  long total = 0;
  for (int i = 0; i < layerCount(layers); ++i) {
    total += kLine + escaped(layerName(layers, i)) + kEscaped * kNameLimit;
  }
  return total;
}

long capOf(long bound) { return std::clamp(kMargin * bound, kFloor, kDocumentCeiling); }

}  // namespace

long localSaveCap(const ScriptContext* context) {
  if (!context) return kFloor;
  long bound = kSkeleton + variableLines(context->localVariableNames) +
               layerLines(context->layerDefinitions) + kStatusTexts * kEscaped * kNameLimit;
  bound += 2 * kEscaped * kExpanded;  // the chapter name and the message
  bound += kChoiceAllowance * (kLine + 2 * kEscaped * kNameLimit);
  // The save name is the settings' template expanded, chapter name and numbers included.
  const char* nameTemplate = context->settings ? saveNameTemplate(context->settings) : "";
  bound += kEscaped * (kExpanded + 4 * static_cast<long>(std::strlen(nameTemplate)));
  return capOf(bound);
}

long globalSaveCap(const ScriptContext* context) {
  if (!context) return kFloor;
  return capOf(kSkeleton + variableLines(context->globalVariableNames));
}
