// Loads a whole XML document into memory, parses it with libxml2 (never reading anything
// outside the document), and lets the caller pick node sets by XPath and read their text and
// attributes. Nodes and texts handed out belong to the document and live until xmlQueryClose.
// Each kind of document names the most bytes it may take; one above it is refused as a
// document that does not parse, and the log of findings names it and the cap.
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

// The most bytes any document may take, whatever its kind.
constexpr long kDocumentCeiling = 64L << 20;

XmlQuery* xmlQueryOpenFile(const char* path);
XmlQuery* xmlQueryOpenEntry(Archive* archive, const char* name);
// The same two, refusing a document of more than cap bytes (the ceiling counts above a larger
// cap), claimed or read.
XmlQuery* xmlQueryOpenFileWithin(const char* path, long cap);
XmlQuery* xmlQueryOpenEntryWithin(Archive* archive, const char* name, long cap);
// The document in size bytes of memory, parsed as the two above parse theirs.
XmlQuery* xmlQueryOpenMemory(const char* bytes, int size);
// 0 when the expression selected a node set (which may be empty only if it once held nodes);
// 1, with no current selection, otherwise or when query is null.
int xmlQuerySelect(XmlQuery* query, const char* expression);
int xmlQueryCount(XmlQuery* query);
// The node at that index of the current selection, or null (no selection, index outside it).
xmlNodePtr xmlQueryItem(XmlQuery* query, int index);
void xmlQueryClose(XmlQuery* query);  // null is ignored

// Reads the file as a stream, never holding more of it than the element being read, and finds
// the first element at the path of element names from the root, as the XPath "/a/b" selects it.
// 0 when the file is a well-formed document of at most cap bytes: text is then an engineMalloc'd
// copy of that element's nodeText, or null when there is no such element or it has no text. 1,
// with text null, when the file is missing, larger than cap, not well-formed or memory is short.
int xmlStreamFirstText(const char* path, long cap, const char* const names[], int depth,
                       char** text);

// The content of the node's first text child, or null.
const char* nodeText(xmlNodePtr node);
// The content of the first attribute of that name that has a text child, or null.
const char* nodeAttribute(xmlNodePtr node, const char* name);
