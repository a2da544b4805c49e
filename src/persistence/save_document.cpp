/*
 * Builds the variable part of a save and reads it back. Saving starts with newSaveDocument and
 * hangs elements under its root; loading runs restoreVariables, which turns each selected text
 * into a number through savedNumber.
 */
#include "persistence/save_document.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/library_faults.h"
#include "core/number_text.h"
#include "script/containers.h"
#include "script/script_context.h"

DocumentPtr newSaveDocument(const char* rootName) {
  DocumentPtr document(libraryCallFails() ? nullptr : xmlNewDoc(xmlText("1.0")));
  if (!document) return nullptr;
  xmlNodePtr root = xmlNewDocNode(document.get(), nullptr, xmlText(rootName), nullptr);
  if (!root) return nullptr;
  // From here on the document owns the root and frees it with itself.
  xmlDocSetRootElement(document.get(), root);
  return document;
}

xmlNodePtr addVariableElement(xmlNodePtr list, const char* name, int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", number);
  xmlNodePtr variable = libraryCallFails()
                            ? nullptr
                            : xmlNewTextChild(list, nullptr, xmlText("variable"), xmlText(digits));
  // If the attribute fails, the nameless element stays in the list, so callers must give up the
  // whole document.
  if (!variable || !xmlNewProp(variable, xmlText("name"), xmlText(name))) return nullptr;
  return variable;
}

int savedNumber(const char* text) {
  // Clamping keeps the final cast lossless: "99999999999" becomes 2147483647.
  constexpr NumberRule kSavedRule = {NumberPrefix, NumberClamp, INT_MIN, INT_MAX};
  long long value = 0;
  if (readDecimal(text, std::strlen(text), kSavedRule, &value) != NumberRead) return 0;
  return static_cast<int>(value);
}

void restoreVariables(XmlQuery* query, const char* expression, ScriptContext* context) {
  if (!context->variables) return;
  forEachNamedText(query, expression, [context](const char* name, const char* text) {
    DictionaryEntry* entry = dictionaryFind(context->variables, name, true);
    // For a repeated name the last element wins; variables the selection doesn't name keep their
    // current value.
    if (entry) setEntryNumber(entry, savedNumber(text));
  });
}
