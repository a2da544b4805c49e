// Documents are read whole into one buffer, parsed from memory and kept with an XPath context
// for as long as the query lives. Parsing asks libxml2 for nothing beyond the document itself:
// no network, no external DTD, no substitution of entities, no lifting of the parser's size
// limits. External entities are therefore never read, and a document built to expand its
// entities without bound is refused by the parser's own checks.
#include "resources/xml_query.h"

#include <libxml/parser.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/engine_alloc.h"
#include "resources/archive.h"

namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

struct BufferFree {
  void operator()(char* buffer) const { engineFree(buffer); }
};
using Buffer = std::unique_ptr<char, BufferFree>;

constexpr int kParseOptions = XML_PARSE_NONET;

XmlQuery* parseDocument(const char* buffer, long size) {
  if (size < 0 || size > INT_MAX) return nullptr;
  xmlDocPtr document =
      xmlReadMemory(buffer, static_cast<int>(size), nullptr, nullptr, kParseOptions);
  if (!document) return nullptr;
  auto* query = static_cast<XmlQuery*>(engineCalloc(1, sizeof(XmlQuery)));
  if (!query) {
    xmlFreeDoc(document);
    return nullptr;
  }
  query->document = document;
  query->context = xmlXPathNewContext(document);
  if (!query->context) {
    xmlFreeDoc(document);
    engineFree(query);
    return nullptr;
  }
  return query;
}

void dropSelection(XmlQuery* query) {
  if (query->result) xmlXPathFreeObject(query->result);
  query->result = nullptr;
  query->nodes = nullptr;
}

}  // namespace

XmlQuery* xmlQueryOpenFile(const char* path) {
  if (!path) return nullptr;
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path, "rb"));
  if (!file) return nullptr;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return nullptr;
  long size = std::ftell(file.get());
  if (size < 0 || size >= INT_MAX || std::fseek(file.get(), 0, SEEK_SET) != 0) return nullptr;
  Buffer buffer(static_cast<char*>(engineMalloc(static_cast<size_t>(size) + 1)));
  if (!buffer) return nullptr;
  size_t got = std::fread(buffer.get(), 1, static_cast<size_t>(size), file.get());
  file.reset();
  return parseDocument(buffer.get(), static_cast<long>(got));
}

XmlQuery* xmlQueryOpenEntry(Archive* archive, const char* name) {
  if (archiveOpenEntry(archive, name) != ArchiveOk) return nullptr;
  int size = archiveEntrySize(archive);
  Buffer buffer(size >= 0 ? static_cast<char*>(engineMalloc(static_cast<size_t>(size) + 1))
                          : nullptr);
  if (!buffer) {
    archiveCloseEntry(archive);
    return nullptr;
  }
  int got = archiveRead(archive, buffer.get(), 1, size);
  buffer.get()[got] = '\0';
  archiveCloseEntry(archive);
  return parseDocument(buffer.get(), got);
}

XmlQuery* xmlQueryOpenMemory(const char* bytes, int size) {
  if (!bytes) return nullptr;
  return parseDocument(bytes, size);
}

int xmlQuerySelect(XmlQuery* query, const char* expression) {
  if (!query) return 1;
  dropSelection(query);
  if (!expression) return 1;
  xmlXPathObjectPtr result = xmlXPathEval(BAD_CAST expression, query->context);
  if (!result) return 1;
  if (result->type != XPATH_NODESET || !result->nodesetval || !result->nodesetval->nodeTab) {
    xmlXPathFreeObject(result);
    return 1;
  }
  query->result = result;
  query->nodes = result->nodesetval;
  return 0;
}

int xmlQueryCount(XmlQuery* query) { return query && query->nodes ? query->nodes->nodeNr : 0; }

xmlNodePtr xmlQueryItem(XmlQuery* query, int index) {
  if (!query || !query->nodes || index < 0 || index >= query->nodes->nodeNr) return nullptr;
  return query->nodes->nodeTab[index];
}

void xmlQueryClose(XmlQuery* query) {
  if (!query) return;
  dropSelection(query);
  xmlXPathFreeContext(query->context);
  xmlFreeDoc(query->document);
  engineFree(query);
}

const char* nodeText(xmlNodePtr node) {
  // A namespace item of a selection is not a node and has no children to walk.
  if (!node || node->type == XML_NAMESPACE_DECL) return nullptr;
  for (xmlNodePtr child = node->children; child; child = child->next) {
    if (child->type == XML_TEXT_NODE) return reinterpret_cast<const char*>(child->content);
  }
  return nullptr;
}

const char* nodeAttribute(xmlNodePtr node, const char* name) {
  // Only elements carry attributes; other kinds of node have no attribute list to walk.
  if (!node || !name || node->type != XML_ELEMENT_NODE) return nullptr;
  for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
    if (std::strcmp(reinterpret_cast<const char*>(attribute->name), name) != 0) continue;
    if (attribute->children) return reinterpret_cast<const char*>(attribute->children->content);
  }
  return nullptr;
}
