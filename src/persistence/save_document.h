// What the two save files share: the libxml2 document owner, the variable element, the reading
// of saved numbers and the restoring of variables from a selection.
#pragma once

#include <libxml/tree.h>

#include <memory>

#include "resources/xml_query.h"

struct ScriptContext;

struct DocumentDeleter {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using DocumentPtr = std::unique_ptr<xmlDoc, DocumentDeleter>;

inline const xmlChar* xmlText(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// A new document of version "1.0" with an empty root element of that name; null when
// libxml2 is out of memory.
DocumentPtr newSaveDocument(const char* rootName);
// Adds a variable element (the value as "%d" text, the name as its attribute); null when
// libxml2 is out of memory.
xmlNodePtr addVariableElement(xmlNodePtr list, const char* name, int number);
// The value of a saved text as atol reads it (leading blanks, a sign, the digits up to the
// first other character, 0 without digits), held to the range of a variable.
int savedNumber(const char* text);
// Calls visit(name, text) for every selected element that has both a name attribute and a
// text, in document order.
template <typename Visit>
void forEachNamedText(XmlQuery* query, const char* expression, Visit visit) {
  if (xmlQuerySelect(query, expression) != 0) return;
  int count = xmlQueryCount(query);
  for (int i = 0; i < count; ++i) {
    xmlNodePtr node = xmlQueryItem(query, i);
    const char* name = nodeAttribute(node, "name");
    const char* text = nodeText(node);
    if (name && text) visit(name, text);
  }
}

// Gives every declared variable that a selected element names the value of its text; elements
// without a name or a text and names that are not declared are skipped.
void restoreVariables(XmlQuery* query, const char* expression, ScriptContext* context);
