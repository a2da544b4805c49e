// The read set keeps, per scenario file, the sorted statement indices the reader has seen.
// In the file each scenario file is one element whose text lists the indices as runs, "0-41
// 45 47-90", so a whole play costs a few lines however long it was. A run of a few bytes
// stands for millions of indices, so reading bounds the indices taken from the whole file,
// summed over its elements, not per element: a file of a thousand forged elements must not
// take a thousand times what one may.
#include "persistence/read_set.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/array_growth.h"
#include "core/engine_alloc.h"
#include "persistence/save_document.h"
#include "persistence/save_file.h"
#include "resources/xml_query.h"
#include "script/text_buffer.h"

struct ReadFile {
  char* name;
  int* statements;  // ascending, no repeats
  int count;
  int capacity;
};

struct ReadSet {
  ReadFile* files;
  int count;
  int capacity;
};

namespace {

// As many as one scenario file can hold, so a forged run such as "0-2000000000" cannot take
// all memory; and as many as a read set loads in all, four of the longest scenario files (16
// MiB of indices), since a game's read statements seldom reach a tenth of that.
constexpr long kMostPerFile = 1000000;
constexpr long kMostInTotal = 4 * kMostPerFile;
// The file holds runs of indices, a few bytes for each message read: 16 MiB holds millions of
// messages read one apart.
constexpr long kReadSetCap = 16L << 20;

void clearFiles(ReadSet* set) {
  for (int i = 0; i < set->count; ++i) {
    engineFree(set->files[i].name);
    engineFree(set->files[i].statements);
  }
  set->count = 0;
}

ReadFile* findFile(const ReadSet* set, const char* file) {
  for (int i = 0; i < set->count; ++i) {
    if (std::strcmp(set->files[i].name, file) == 0) return &set->files[i];
  }
  return nullptr;
}

ReadFile* addFile(ReadSet* set, const char* file) {
  if (!growArrayOf(&set->files, &set->capacity, set->count + 1, 4)) return nullptr;
  char* name = engineStrdup(file);
  if (!name) return nullptr;
  set->files[set->count] = ReadFile{name, nullptr, 0, 0};
  return &set->files[set->count++];
}

// The first position whose statement is not below the one asked for.
int lowerBound(const ReadFile* file, int statement) {
  int low = 0;
  int high = file->count;
  while (low < high) {
    int middle = low + (high - low) / 2;
    if (file->statements[middle] < statement) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// Appends in ascending order (as the file holds them); false when memory is short.
bool appendStatement(ReadFile* file, int statement) {
  if (file->count > 0 && file->statements[file->count - 1] >= statement) return true;
  if (!growArrayOf(&file->statements, &file->capacity, file->count + 1, 64)) return false;
  file->statements[file->count++] = statement;
  return true;
}

// Reads "a-b c d-e" into the file, taking from *left the indices it adds; false when memory
// is short. Runs that are not ascending or not numbers, or that hold more than one file may or
// than is left, end the reading of that element.
bool readRuns(ReadFile* file, const char* text, long* left) {
  const char* p = text;
  while (*p) {
    char* end = nullptr;
    errno = 0;
    long first = std::strtol(p, &end, 10);
    if (end == p || errno != 0 || first < 0 || first > 0x7fffffff) return true;
    long last = first;
    p = end;
    if (*p == '-') {
      last = std::strtol(p + 1, &end, 10);
      if (end == p + 1 || errno != 0 || last < first || last > 0x7fffffff) return true;
      p = end;
    }
    if (last - first >= std::min(kMostPerFile - file->count, *left)) return true;
    int before = file->count;
    for (long s = first; s <= last; ++s) {
      if (!appendStatement(file, static_cast<int>(s))) return false;
    }
    *left -= file->count - before;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  }
  return true;
}

// The runs of the file as text; false when memory is short.
bool writeRuns(const ReadFile* file, TextBuffer* text) {
  int i = 0;
  while (i < file->count) {
    int j = i;
    while (j + 1 < file->count && file->statements[j + 1] == file->statements[j] + 1) ++j;
    int failed = j > i
                     ? textBufferAppendFormat(text, "%s%d-%d", i > 0 ? " " : "",
                                              file->statements[i], file->statements[j])
                     : textBufferAppendFormat(text, "%s%d", i > 0 ? " " : "", file->statements[i]);
    if (failed != 0) return false;
    i = j + 1;
  }
  return true;
}

}  // namespace

ReadSet* createReadSet() { return static_cast<ReadSet*>(engineCalloc(1, sizeof(ReadSet))); }

void destroyReadSet(ReadSet* set) {
  if (!set) return;
  clearFiles(set);
  engineFree(set->files);
  engineFree(set);
}

int readSetAdd(ReadSet* set, const char* file, int statement) {
  if (!set || !file || statement < 0) return 1;
  ReadFile* entry = findFile(set, file);
  if (!entry) entry = addFile(set, file);
  if (!entry) return 1;
  int at = lowerBound(entry, statement);
  if (entry->statements && at < entry->count && entry->statements[at] == statement) return 0;
  if (!growArrayOf(&entry->statements, &entry->capacity, entry->count + 1, 64)) return 1;
  std::memmove(entry->statements + at + 1, entry->statements + at,
               static_cast<size_t>(entry->count - at) * sizeof(int));
  entry->statements[at] = statement;
  ++entry->count;
  return 0;
}

bool readSetContains(const ReadSet* set, const char* file, int statement) {
  if (!set || !file) return false;
  const ReadFile* entry = findFile(set, file);
  if (!entry) return false;
  int at = lowerBound(entry, statement);
  return at < entry->count && entry->statements[at] == statement;
}

int readSetSize(const ReadSet* set) {
  int size = 0;
  for (int i = 0; set && i < set->count; ++i) size += set->files[i].count;
  return size;
}

int loadReadSet(ReadSet* set, const char* path) {
  if (!set) return 1;
  clearFiles(set);
  XmlQuery* query = xmlQueryOpenFileWithin(path, kReadSetCap);
  if (!query) return 1;
  bool ok = true;
  long left = kMostInTotal;
  if (xmlQuerySelect(query, "/ReadSet/file") == 0) {
    for (int i = 0; ok && i < xmlQueryCount(query); ++i) {
      xmlNodePtr node = xmlQueryItem(query, i);
      const char* name = nodeAttribute(node, "name");
      const char* text = nodeText(node);
      if (!name || !text || findFile(set, name)) continue;
      ReadFile* file = addFile(set, name);
      ok = file && readRuns(file, text, &left);
    }
  }
  xmlQueryClose(query);
  if (!ok) clearFiles(set);
  return ok ? 0 : 1;
}

int saveReadSet(const ReadSet* set, const char* path) {
  if (!set) return 1;
  DocumentPtr document = newSaveDocument("ReadSet");
  if (!document) return 1;
  xmlNodePtr root = xmlDocGetRootElement(document.get());
  TextBuffer* runs = createTextBuffer();
  if (!runs) return 1;
  bool ok = true;
  for (int i = 0; ok && i < set->count; ++i) {
    const ReadFile& file = set->files[i];
    if (file.count == 0) continue;
    textBufferClear(runs);
    ok = writeRuns(&file, runs);
    xmlNodePtr element =
        ok ? xmlNewTextChild(root, nullptr, xmlText("file"), xmlText(textBufferData(runs)))
           : nullptr;
    ok = element && addTextAttribute(element, "name", file.name);
  }
  destroyTextBuffer(runs);
  return ok ? saveDocumentWithin(document.get(), path, kReadSetCap) : 1;
}
