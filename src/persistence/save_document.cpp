/*
 * Builds the small XML trees that saves are made of, and puts saved numbers back into a script's
 * variables. Names passed to the element and root helpers go in as given, while element texts and
 * attribute values first pass through one filter, which makes a cleaned copy only where something
 * must change. On the way back, each selected element's text is parsed as a number and stored in
 * the variable of that name.
 */
#include "persistence/save_document.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/engine_alloc.h"
#include "core/library_faults.h"
#include "core/number_text.h"
#include "core/utf8_text.h"
#include "script/containers.h"
#include "script/script_context.h"

namespace {

// Characters that XML 1.0 does not allow although UTF-8 can write them.
bool isNonCharacter(unsigned point) { return point == 0xFFFE || point == 0xFFFF; }

// A control character a save drops: only tab and newline survive a write and a read.
bool isDroppedControl(unsigned char byte) { return byte < 0x20 && byte != '\t' && byte != '\n'; }

struct EngineFree {
  void operator()(char* text) const { engineFree(text); }
};

// Calls make with the text as a save holds it: the text itself when it is clean, otherwise a
// cleaned copy. Null when memory for the copy is short.
template <typename Make>
auto withSavableText(const char* text, Make make) -> decltype(make(text)) {
  if (!text) text = "";
  bool changed = false;
  // The first pass only measures, so the copy is allocated at its exact size; the second pass,
  // over the same text, fills it.
  size_t length = savableText(text, nullptr, &changed);
  if (!changed) return make(text);
  std::unique_ptr<char, EngineFree> copy(static_cast<char*>(engineMalloc(length + 1)));
  // The empty braces become a null node or false, whichever make returns.
  if (!copy) return {};
  (void)savableText(text, copy.get(), nullptr);
  // libxml2 copies the string into its own node, so the cleaned copy may be freed as this returns.
  return make(copy.get());
}

}  // namespace

size_t savableText(const char* text, char* out, bool* changed) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t left = std::strlen(text);
  size_t written = 0;
  bool replaced = false;
  auto put = [&](const void* from, size_t count) {
    if (out) std::memcpy(out + written, from, count);
    written += count;
  };
  while (left > 0) {
    Utf8Character character = decodeUtf8Character(bytes, left);
    auto length = static_cast<size_t>(character.length);
    if (!character.valid || isNonCharacter(character.codePoint)) {
      put(kReplacementCharacter, kReplacementLength);
      // The bytes 'a', 0x01, 0xFF, 'b' come out as 'a', the three bytes of U+FFFD and 'b': five in
      // all, with the control character gone.
      replaced = true;
    } else if (length == 1 && isDroppedControl(bytes[0])) {
      replaced = true;
    } else {
      put(bytes, length);
    }
    bytes += length;
    left -= length;
  }
  if (out) out[written] = '\0';
  if (changed) *changed = replaced;
  return written;
}

xmlNodePtr addTextElement(xmlNodePtr parent, const char* name, const char* text) {
  return withSavableText(text, [parent, name](const char* savable) -> xmlNodePtr {
    if (libraryCallFails()) return nullptr;
    // Unlike xmlNewChild, xmlNewTextChild takes the text raw and escapes it on output, so "a&b"
    // needs no preparation.
    return xmlNewTextChild(parent, nullptr, xmlText(name), xmlText(savable));
  });
}

bool addTextAttribute(xmlNodePtr node, const char* name, const char* value) {
  return withSavableText(value, [node, name](const char* savable) -> bool {
    return xmlNewProp(node, xmlText(name), xmlText(savable)) != nullptr;
  });
}

DocumentPtr newSaveDocument(const char* rootName) {
  DocumentPtr document(libraryCallFails() ? nullptr : xmlNewDoc(xmlText("1.0")));
  if (!document) return nullptr;
  xmlNodePtr root = xmlNewDocNode(document.get(), nullptr, xmlText(rootName), nullptr);
  // The document is already owned here, so returning frees it.
  if (!root) return nullptr;
  xmlDocSetRootElement(document.get(), root);
  return document;
}

xmlNodePtr addVariableElement(xmlNodePtr list, const char* name, int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", number);
  xmlNodePtr variable = addTextElement(list, "variable", digits);
  if (!variable || !addTextAttribute(variable, "name", name)) return nullptr;
  return variable;
}

// For example, "12abc" gives 12 and "3000000000" gives 2147483647.
int savedNumber(const char* text) {
  constexpr NumberRule kSavedRule = {NumberPrefix, NumberClamp, INT_MIN, INT_MAX};
  long long value = 0;
  if (readDecimal(text, std::strlen(text), kSavedRule, &value) != NumberRead) return 0;
  return static_cast<int>(value);
}

// Variables that no selected element names keep their present values; where a name occurs twice,
// the later element wins.
void restoreVariables(XmlQuery* query, const char* expression, ScriptContext* context) {
  if (!context->variables) return;
  forEachNamedText(query, expression, [context](const char* name, const char* text) {
    DictionaryEntry* entry = dictionaryFind(context->variables, name, true);
    if (entry) setEntryNumber(entry, savedNumber(text));
  });
}
