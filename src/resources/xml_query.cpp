// Documents are read whole into one buffer, parsed from memory and kept with an XPath context
// for as long as the query lives. Parsing asks libxml2 for nothing beyond the document itself:
// no network, no external DTD, no substitution of entities, no lifting of the parser's size
// limits. External entities are therefore never read, and a document built to expand its
// entities without bound is refused by the parser's own checks.
//
// What a document may cost is bounded by what it really holds, not by what it claims. A size
// from an archive is only a claim (a gzip trailer says whatever its writer put there), so an
// entry is read in pieces that start at 64 KiB and double, and the buffer never grows past what
// has really been read. The tree libxml2 builds takes some twenty times the bytes of a document
// of small elements, so each kind of document names a cap that fits what it can hold, and one
// above it, claimed or read, is taken as unreadable and named in the log of findings; no
// document at all is read above 64 MiB. A file is read only when it is a regular file, and it
// is opened without waiting, so that a named pipe or a device under a save's name reads as a
// missing save instead of hanging.
//
// A caller that needs one text of a large document (a slot's name in a save) streams it through
// libxml2's reader with the same options: the reader frees each node once it has passed it, so
// what it holds is the element being read and its ancestors, never the whole tree.
#include "resources/xml_query.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/diagnostics.h"
#include "core/engine_alloc.h"
#include "core/library_faults.h"
#include "resources/archive.h"

namespace {

// The first piece of an entry's read.
constexpr int kFirstPiece = 64 << 10;

struct BufferFree {
  void operator()(char* buffer) const { engineFree(buffer); }
};
using Buffer = std::unique_ptr<char, BufferFree>;

constexpr int kParseOptions = XML_PARSE_NONET;

// The cap that holds for a document of that kind: its own, never above the ceiling.
long effectiveCap(long cap) { return std::clamp(cap, 0L, kDocumentCeiling); }

// Tells the log of findings that the named document was refused for its size. Always false.
bool refuseOversized(const char* name, long cap) {
  char message[160];
  std::snprintf(message, sizeof message,
                "the document is larger than %ld bytes, the most its kind may take, and is read "
                "as one that does not parse",
                cap);
  logDiagnostic(DiagDocumentUnreadable, name, 0, 0, message);
  return false;
}

XmlQuery* parseDocument(const char* buffer, long size) {
  if (size < 0 || size > kDocumentCeiling) return nullptr;
  xmlDocPtr document = nullptr;
  if (!libraryCallFails()) {
    document = xmlReadMemory(buffer, static_cast<int>(size), nullptr, nullptr, kParseOptions);
  }
  if (!document) return nullptr;
  auto* query = static_cast<XmlQuery*>(engineCalloc(1, sizeof(XmlQuery)));
  if (!query) {
    xmlFreeDoc(document);
    return nullptr;
  }
  query->document = document;
  query->context = libraryCallFails() ? nullptr : xmlXPathNewContext(document);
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

// The descriptor of the file at path, opened for reading, and its size, when it is a regular
// file; -1 otherwise. Opening does not wait: a named pipe without a writer would block a plain
// open for good, and no pipe or device is a document anyway.
int openDocumentFile(const char* path, long* size) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status {};
  int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  *size = static_cast<long>(status.st_size);
  return fd;
}

// Reads up to size bytes of the file; the count read, or -1 on a read error.
long readFileBytes(int fd, char* buffer, long size) {
  long got = 0;
  while (got < size) {
    ssize_t n = read(fd, buffer + got, static_cast<size_t>(size - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += n;
  }
  return got;
}

// Grows the buffer to hold capacity bytes. False, with the buffer as it was, when memory is
// short.
bool growBuffer(Buffer& buffer, int capacity) {
  auto* grown = static_cast<char*>(engineRealloc(buffer.get(), static_cast<size_t>(capacity)));
  if (!grown) return false;
  static_cast<void>(buffer.release());
  buffer.reset(grown);
  return true;
}

// Reads the open entry into a buffer with room for a NUL after the data, in pieces that double,
// so that the buffer holds what the entry delivers and never more than twice that. At most the
// entry's claimed size is read, as a single read of that size would. False when the entry
// claims more than cap bytes, or memory is short.
bool readEntryBytes(Archive* archive, const char* name, long cap, Buffer& buffer, int* length) {
  int claimed = archiveEntrySize(archive);
  if (claimed < 0) return false;
  if (claimed > cap) return refuseOversized(name, cap);
  int capacity = std::min(claimed, kFirstPiece) + 1;
  if (!growBuffer(buffer, capacity)) return false;
  int filled = 0;
  while (filled < claimed) {
    if (filled == capacity - 1) {
      capacity = std::min(claimed, 2 * (capacity - 1)) + 1;
      if (!growBuffer(buffer, capacity)) return false;
    }
    int wanted = std::min(claimed, capacity - 1) - filled;
    int got = archiveRead(archive, buffer.get() + filled, 1, wanted);
    filled += got;
    if (got < wanted) break;  // the entry ended before its claim, as a short read says
    if (filled < claimed && archiveAtEnd(archive)) {
      // The entry is exhausted short of its claim. A source that still delivers bytes now
      // makes them up (a gzip layer's reads are bounded by its trailer's size, not by its
      // stream), and the document the claim describes ends in them, which no well-formed
      // document does.
      char probe = 0;
      if (archiveRead(archive, &probe, 1, 1) != 0) return false;
      break;
    }
  }
  buffer.get()[filled] = '\0';
  *length = filled;
  return true;
}

// The file at path opened as openDocumentFile opens it, when it holds at most cap bytes; -1
// otherwise, and a file above the cap is told to the log.
int openCappedFile(const char* path, long cap, long* size) {
  int fd = openDocumentFile(path, size);
  if (fd < 0 || *size <= cap) return fd;
  close(fd);
  refuseOversized(path, cap);
  return -1;
}

// What the stream reader reads from: a file, up to the size it had when it was opened.
struct FileStream {
  int fd;
  long left;
};

int readStream(void* data, char* buffer, int length) {
  auto* stream = static_cast<FileStream*>(data);
  long got = readFileBytes(stream->fd, buffer, std::min<long>(length, stream->left));
  if (got < 0) return -1;
  stream->left -= got;
  return static_cast<int>(got);
}

struct ReaderFree {
  void operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }
};
using ReaderPtr = std::unique_ptr<xmlTextReader, ReaderFree>;

// True for an element of that name in no namespace, as an XPath name step without a prefix
// matches it.
bool isPlainElement(xmlNodePtr node, const char* name) {
  return node && node->type == XML_ELEMENT_NODE && !node->ns &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Reads the document to its end: 0 when it is well-formed, 1 otherwise. The first element the
// path of names reaches gives text a copy of its nodeText (text stays null when it has none);
// *copied turns false when memory was short for the copy.
int streamForText(xmlTextReaderPtr reader, const char* const names[], int depth, char** text,
                  bool* copied) {
  bool found = false;
  int matched = 0;  // the levels of the open elements that match the path from the root
  int status = 0;
  while ((status = xmlTextReaderRead(reader)) == 1) {
    if (found || xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT) continue;
    int level = xmlTextReaderDepth(reader);
    if (level < 0 || level > matched || level >= depth) continue;
    matched = level;
    if (!isPlainElement(xmlTextReaderCurrentNode(reader), names[level])) continue;
    if (++matched < depth) continue;
    found = true;
    const char* content = nodeText(xmlTextReaderExpand(reader));
    if (content) *text = engineStrdup(content);
    *copied = !content || *text;
  }
  return status == 0 ? 0 : 1;
}

}  // namespace

XmlQuery* xmlQueryOpenFile(const char* path) {
  return xmlQueryOpenFileWithin(path, kDocumentCeiling);
}

XmlQuery* xmlQueryOpenEntry(Archive* archive, const char* name) {
  return xmlQueryOpenEntryWithin(archive, name, kDocumentCeiling);
}

XmlQuery* xmlQueryOpenFileWithin(const char* path, long cap) {
  if (!path) return nullptr;
  long size = 0;
  int fd = openCappedFile(path, effectiveCap(cap), &size);
  if (fd < 0) return nullptr;
  Buffer buffer(static_cast<char*>(engineMalloc(static_cast<size_t>(size) + 1)));
  long got = buffer ? readFileBytes(fd, buffer.get(), size) : -1;
  close(fd);
  if (got < 0) return nullptr;
  return parseDocument(buffer.get(), got);
}

XmlQuery* xmlQueryOpenEntryWithin(Archive* archive, const char* name, long cap) {
  if (archiveOpenEntry(archive, name) != ArchiveOk) return nullptr;
  Buffer buffer;
  int length = 0;
  bool read = readEntryBytes(archive, name, effectiveCap(cap), buffer, &length);
  archiveCloseEntry(archive);
  if (!read) return nullptr;
  return parseDocument(buffer.get(), length);
}

XmlQuery* xmlQueryOpenMemory(const char* bytes, int size) {
  if (!bytes) return nullptr;
  return parseDocument(bytes, size);
}

int xmlQuerySelect(XmlQuery* query, const char* expression) {
  if (!query) return 1;
  dropSelection(query);
  if (!expression) return 1;
  xmlXPathObjectPtr result =
      libraryCallFails() ? nullptr : xmlXPathEval(BAD_CAST expression, query->context);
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

int xmlStreamFirstText(const char* path, long cap, const char* const names[], int depth,
                       char** text) {
  if (!text) return 1;
  *text = nullptr;
  if (!path || !names || depth < 1) return 1;
  FileStream stream = {-1, 0};
  stream.fd = openCappedFile(path, effectiveCap(cap), &stream.left);
  if (stream.fd < 0) return 1;
  ReaderPtr reader(libraryCallFails() ? nullptr
                                      : xmlReaderForIO(readStream, nullptr, &stream, nullptr,
                                                       nullptr, kParseOptions));
  bool copied = true;
  int status = reader ? streamForText(reader.get(), names, depth, text, &copied) : 1;
  reader.reset();
  close(stream.fd);
  if (status == 0 && copied) return 0;
  engineFree(*text);
  *text = nullptr;
  return 1;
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
