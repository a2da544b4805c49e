// The global variables live in "GlobalSave.xml" as one "variable" element per declared global
// name, holding the value in decimal. The whole document is built before anything is written
// and then saved atomically, so a short memory or a failed write keeps the previous file.
// Reading takes every named value whose variable is declared, local or global; names no
// longer declared are ignored and disappear with the next write.
#include "persistence/global_save.h"

#include <libxml/tree.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "persistence/save_file.h"
#include "resources/xml_query.h"
#include "script/containers.h"
#include "script/script_context.h"

namespace {

const char* const kGlobalSavePath = "GlobalSave.xml";

struct DocumentDeleter {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using DocumentPtr = std::unique_ptr<xmlDoc, DocumentDeleter>;

const xmlChar* xmlText(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// Adds one variable element; false when libxml2 is out of memory.
bool addVariable(xmlNodePtr list, const char* name, int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", number);
  xmlNodePtr variable = xmlNewTextChild(list, nullptr, xmlText("variable"), xmlText(digits));
  return variable && xmlNewProp(variable, xmlText("name"), xmlText(name));
}

// The whole document, or null when any part of it could not be made.
DocumentPtr buildDocument(ScriptContext* context) {
  DocumentPtr document(xmlNewDoc(xmlText("1.0")));
  if (!document) return nullptr;
  xmlNodePtr root = xmlNewDocNode(document.get(), nullptr, xmlText("GlobalSave"), nullptr);
  if (!root) return nullptr;
  xmlDocSetRootElement(document.get(), root);
  xmlNodePtr list = xmlNewChild(root, nullptr, xmlText("VariableList"), nullptr);
  if (!list) return nullptr;
  int count = context->globalVariableNames ? stringListCount(context->globalVariableNames) : 0;
  for (int i = 0; i < count; ++i) {
    const char* name = stringListGet(context->globalVariableNames, i);
    DictionaryEntry* entry =
        context->variables ? dictionaryFind(context->variables, name, true) : nullptr;
    if (entry && !addVariable(list, name, entryNumber(entry))) return nullptr;
  }
  return document;
}

// The value of a saved text as atol reads it (leading blanks, a sign, the digits up to the
// first other character, 0 without digits), held to the range of a variable.
int savedNumber(const char* text) {
  long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

int saveGlobalSave(ScriptContext* context) {
  if (!context) return 0;
  DocumentPtr document = buildDocument(context);
  if (document) (void)saveDocumentAtomically(document.get(), kGlobalSavePath);
  return 0;
}

int loadGlobalSave(ScriptContext* context) {
  if (!context) return 1;
  XmlQuery* query = xmlQueryOpenFile(kGlobalSavePath);
  if (!query) return 1;
  if (xmlQuerySelect(query, "/GlobalSave/VariableList/variable") == 0 && context->variables) {
    int count = xmlQueryCount(query);
    for (int i = 0; i < count; ++i) {
      xmlNodePtr node = xmlQueryItem(query, i);
      const char* name = nodeAttribute(node, "name");
      const char* text = nodeText(node);
      if (!name || !text) continue;
      DictionaryEntry* entry = dictionaryFind(context->variables, name, true);
      if (entry) setEntryNumber(entry, savedNumber(text));
    }
  }
  xmlQueryClose(query);
  return 0;
}
