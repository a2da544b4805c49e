#include "persistence/save_document.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "script/containers.h"
#include "script/script_context.h"

DocumentPtr newSaveDocument(const char* rootName) {
  DocumentPtr document(xmlNewDoc(xmlText("1.0")));
  if (!document) return nullptr;
  xmlNodePtr root = xmlNewDocNode(document.get(), nullptr, xmlText(rootName), nullptr);
  if (!root) return nullptr;
  xmlDocSetRootElement(document.get(), root);
  return document;
}

xmlNodePtr addVariableElement(xmlNodePtr list, const char* name, int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", number);
  xmlNodePtr variable = xmlNewTextChild(list, nullptr, xmlText("variable"), xmlText(digits));
  if (!variable || !xmlNewProp(variable, xmlText("name"), xmlText(name))) return nullptr;
  return variable;
}

int savedNumber(const char* text) {
  long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void restoreVariables(XmlQuery* query, const char* expression, ScriptContext* context) {
  if (!context->variables) return;
  forEachNamedText(query, expression, [context](const char* name, const char* text) {
    DictionaryEntry* entry = dictionaryFind(context->variables, name, true);
    if (entry) setEntryNumber(entry, savedNumber(text));
  });
}
