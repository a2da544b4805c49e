// What the two save files share: the libxml2 document owner, the variable element, the reading
// of saved numbers and the restoring of variables from a selection.
#pragma once

#include <libxml/tree.h>

#include <memory>

struct ScriptContext;
struct XmlQuery;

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
// Gives every declared variable that a selected element names the value of its text; elements
// without a name or a text and names that are not declared are skipped.
void restoreVariables(XmlQuery* query, const char* expression, ScriptContext* context);
