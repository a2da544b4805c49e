// Loads a whole XML document into memory, parses it with libxml2 (never reading anything
// outside the document), and lets the caller pick node sets by XPath and read their text and
// attributes. Nodes and texts handed out belong to the document and live until xmlQueryClose.
#pragma once

#include <libxml/tree.h>
#include <libxml/xpath.h>

struct Archive;

struct XmlQuery {
  xmlDocPtr document;
  xmlXPathContextPtr context;
  xmlXPathObjectPtr result;  // the last successful selection, or null
  xmlNodeSetPtr nodes;       // the node set inside it: the current selection
};

XmlQuery* xmlQueryOpenFile(const char* path);
XmlQuery* xmlQueryOpenEntry(Archive* archive, const char* name);
// The document in size bytes of memory, parsed as the two above parse theirs.
XmlQuery* xmlQueryOpenMemory(const char* bytes, int size);
// 0 when the expression selected a node set (which may be empty only if it once held nodes);
// 1, with no current selection, otherwise or when query is null.
int xmlQuerySelect(XmlQuery* query, const char* expression);
int xmlQueryCount(XmlQuery* query);
// The node at that index of the current selection, or null (no selection, index outside it).
xmlNodePtr xmlQueryItem(XmlQuery* query, int index);
void xmlQueryClose(XmlQuery* query);  // null is ignored

// The content of the node's first text child, or null.
const char* nodeText(xmlNodePtr node);
// The content of the first attribute of that name that has a text child, or null.
const char* nodeAttribute(xmlNodePtr node, const char* name);
