// What the save files share: the libxml2 document owner, the texts as a save can hold them, the
// variable element, the reading of saved numbers and the restoring of variables from a
// selection.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <memory>

#include "resources/xml_query.h"

struct ScriptContext;

struct DocumentDeleter {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using DocumentPtr = std::unique_ptr<xmlDoc, DocumentDeleter>;

inline const xmlChar* xmlText(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// Writes into out, when it is not null, the text as a save file can hold it, and gives its
// length (out needs room for three bytes per byte of text and the NUL written after them).
// XML holds only UTF-8, and of the control characters only tab, newline and carriage return,
// of which the engine's texts use the first two: so each byte that starts no UTF-8 character
// becomes U+FFFD, as does U+FFFE or U+FFFF, and every other control character is dropped.
// changed, when not null, tells whether anything was replaced or dropped.
size_t savableText(const char* text, char* out, bool* changed);
// A child element whose text child holds the text as a save can hold it (an empty text still
// makes a text child, so the element is written as a start and an end tag); null when memory
// is short.
xmlNodePtr addTextElement(xmlNodePtr parent, const char* name, const char* text);
// An attribute whose value is the text as a save can hold it; false when memory is short.
bool addTextAttribute(xmlNodePtr node, const char* name, const char* value);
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
