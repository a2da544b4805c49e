// Making a script context opens the scenario archive, builds every container, reads the layer
// definitions and the settings, the declared variables of "Variables.xml" and the command
// table, restores the global variables from the global save, loads "start" and runs the first
// advance, so the scenario task finds the first command block waiting. Any part that cannot be
// made (no archive, no readable "Layers.xml", no memory) undoes everything and gives null;
// missing variables, settings document or "start" are not failures.
//
// Beside the command block and the choice list the context keeps where each entry came from:
// the statement's index, line and column, and its file as a finding names it ("ta/start"),
// each file kept once for a run of entries from it. The record only ever helps a message, so
// memory that runs short for it loses places and nothing else.
#include "script/script_context.h"

#include <cstdio>
#include <cstring>

#include "core/array_growth.h"
#include "core/diagnostics.h"
#include "core/engine_alloc.h"
#include "resources/archive.h"
#include "resources/game_archive.h"
#include "resources/xml_query.h"
#include "script/containers.h"
#include "script/document_caps.h"
#include "script/execution.h"
#include "script/layer_definitions.h"
#include "script/lexer.h"
#include "script/settings.h"
#include "script/text_buffer.h"

namespace {

// The global save is the persistence's to read; the script only knows when to read it.
GlobalSaveReader globalSaveReader = nullptr;

bool makeContainers(ScriptContext* context) {
  context->variables = createDictionary(100, 100);
  context->globalVariableNames = createStringList();
  context->localVariableNames = createStringList();
  context->commands = createDictionary(200, 200);
  context->blockNames = createStringList();
  context->blockArguments = createStringList();
  context->choiceLabels = createStringList();
  context->choiceTexts = createStringList();
  context->scratch = createTextBuffer();
  context->message = createTextBuffer();
  context->chapterName = createTextBuffer();
  context->layerDefinitions = loadLayerDefinitions(context->archive);
  context->settings = loadSettings(context->archive);
  context->statementNames = createStringList();
  context->statementArguments = createStringList();
  context->labels = createDictionary(1000, 1000);
  context->originFiles = createStringList();
  // The message window's own rectangle until a "textbox" command moves it: a save taken
  // before any such command must bring the window back as it was, not shrink it.
  context->textBoxRect = kDefaultTextBoxRect;
  context->messageKind = MessageNone;
  return context->variables && context->globalVariableNames && context->localVariableNames &&
         context->commands && context->blockNames && context->blockArguments &&
         context->choiceLabels && context->choiceTexts && context->scratch && context->message &&
         context->chapterName && context->layerDefinitions && context->settings &&
         context->statementNames && context->statementArguments && context->labels &&
         context->originFiles;
}

// Adds one declaration; false only when memory is short. A type other than "local" and
// "global" declares nothing.
bool declareVariable(ScriptContext* context, const char* name, const char* type, int line,
                     const DiagnosticSink* sink) {
  StringList* names = nullptr;
  if (std::strcmp(type, "local") == 0) names = context->localVariableNames;
  if (std::strcmp(type, "global") == 0) names = context->globalVariableNames;
  if (!names) {
    char message[300];
    std::snprintf(message, sizeof message,
                  "variable \"%.120s\" is skipped: its type \"%.60s\" is neither \"local\" nor "
                  "\"global\"",
                  name, type);
    reportTo(sink, DiagVariableSkipped, line, 0, message);
    return true;
  }
  if (sink && dictionaryFind(context->variables, name, true)) {
    char message[200];
    std::snprintf(message, sizeof message, "variable \"%.120s\" is declared twice", name);
    reportTo(sink, DiagVariableSkipped, line, 0, message);
  }
  return stringListAppend(names, name) >= 0 && dictionaryFind(context->variables, name, false);
}

void reportSkippedVariable(const DiagnosticSink* sink, xmlNodePtr node, const char* name) {
  if (!sink) return;
  char message[200];
  if (!name) {
    std::snprintf(message, sizeof message, "a variable without a name is skipped");
  } else {
    std::snprintf(message, sizeof message,
                  "variable \"%.120s\" is skipped: it has no type attribute", name);
  }
  reportTo(sink, DiagVariableSkipped, static_cast<int>(xmlGetLineNo(node)), 0, message);
}

// A missing or unreadable document declares nothing; false only when memory is short.
bool readVariables(ScriptContext* context, const DiagnosticSink* sink) {
  XmlQuery* query =
      xmlQueryOpenEntryWithin(context->archive, "Variables.xml", kVariablesDocumentCap);
  if (!query) {
    if (sink && archiveFindEntry(context->archive, "Variables.xml") >= 0) {
      reportTo(sink, DiagDocumentUnreadable, 0, 0,
               "Variables.xml does not parse: no variable is declared");
    }
    return true;
  }
  bool ok = true;
  if (xmlQuerySelect(query, "/VariableList/variable") == 0) {
    for (int i = 0; ok && i < xmlQueryCount(query); ++i) {
      xmlNodePtr node = xmlQueryItem(query, i);
      const char* name = nodeText(node);
      const char* type = nodeAttribute(node, "type");
      if (name && type) {
        ok = declareVariable(context, name, type, static_cast<int>(xmlGetLineNo(node)), sink);
      } else {
        reportSkippedVariable(sink, node, name);
      }
    }
  }
  xmlQueryClose(query);
  return ok;
}

bool registerCommand(ScriptContext* context, const char* name, int code, void* pointer) {
  DictionaryEntry* entry = dictionaryFind(context->commands, name, false);
  if (!entry) return false;
  setEntryNumber(entry, code);
  setEntryPointer(entry, pointer);
  return true;
}

bool fillCommands(ScriptContext* context) {
  for (const CommandWord& word : kCommandWords) {
    if (!registerCommand(context, word.name, word.code, nullptr)) return false;
  }
  const LayerDefinitions* layers = context->layerDefinitions;
  for (int i = 0; i < layerCount(layers); ++i) {
    if (!registerCommand(context, layerName(layers, i), CommandLayer, layerValue(layers, i))) {
      return false;
    }
  }
  return true;
}

constexpr int kFirstOriginCapacity = 16;
constexpr EntryOrigin kNoOrigin = {-1, 0, 0, -1};

// The index in originFiles of the current file, added when it is not the last one there (the
// files of one advance follow each other); -1 when memory is short.
int currentOriginFile(ScriptContext* context) {
  char place[sizeof kScenarioArchiveName + kNameLimit + 1];
  std::snprintf(place, sizeof place, "%s/%s", kScenarioArchiveName, context->fileName);
  int last = stringListCount(context->originFiles) - 1;
  const char* lastPlace = stringListGet(context->originFiles, last);
  if (lastPlace && std::strcmp(lastPlace, place) == 0) return last;
  return stringListAppend(context->originFiles, place);
}

EntryOrigin originOf(ScriptContext* context, int statement) {
  if (statement < 0) return kNoOrigin;
  int file = currentOriginFile(context);
  if (file < 0) return kNoOrigin;
  EntryOrigin origin = {statement, 0, 0, file};
  if (statementLocation(context, statement, &origin.line, &origin.column) != 0) {
    origin.line = 0;
    origin.column = 0;
  }
  return origin;
}

int originLocation(const ScriptContext* context, const OriginList* list, int i, const char** file,
                   int* line, int* column) {
  *file = nullptr;
  *line = 0;
  *column = 0;
  if (i < 0 || i >= list->count || list->origins[i].statement < 0) return 1;
  const char* place = stringListGet(context->originFiles, list->origins[i].file);
  if (!place) return 1;
  *file = place;
  *line = list->origins[i].line;
  *column = list->origins[i].column;
  return 0;
}

bool makeStatusTexts(ScriptContext* context) {
  for (TextBuffer*& status : context->statusTexts) {
    status = createTextBuffer();
    if (!status) return false;
  }
  return true;
}

}  // namespace

ScriptContext* prepareScript(Archive* archive, const DiagnosticSink* sink) {
  if (!archive) return nullptr;
  auto* context = static_cast<ScriptContext*>(engineCalloc(1, sizeof(ScriptContext)));
  if (!context) {
    archiveDestroy(archive);
    return nullptr;
  }
  context->archive = archive;
  if (!makeContainers(context) || !readVariables(context, sink) || !fillCommands(context) ||
      !makeStatusTexts(context)) {
    destroyScript(context);
    return nullptr;
  }
  return context;
}

ScriptContext* createScript(const char* archiveName) {
  if (!archiveName) return nullptr;
  ScriptContext* context = prepareScript(openGameArchive(archiveName), nullptr);
  if (!context) return nullptr;
  if (globalSaveReader) globalSaveReader(context);
  loadScenarioFile(context, "start");
  advance(context);
  return context;
}

void destroyScript(ScriptContext* context) {
  if (!context) return;
  archiveDestroy(context->archive);
  destroyDictionary(context->variables);
  destroyStringList(context->globalVariableNames);
  destroyStringList(context->localVariableNames);
  destroyDictionary(context->commands);
  destroyStringList(context->blockNames);
  destroyStringList(context->blockArguments);
  destroyStringList(context->choiceLabels);
  destroyStringList(context->choiceTexts);
  destroyTextBuffer(context->scratch);
  destroyTextBuffer(context->message);
  destroyTextBuffer(context->chapterName);
  destroyStringList(context->statementNames);
  destroyStringList(context->statementArguments);
  engineFree(context->statementLocations);
  destroyDictionary(context->labels);
  engineFree(context->blockOrigins.origins);
  engineFree(context->choiceOrigins.origins);
  destroyStringList(context->originFiles);
  destroyLayerDefinitions(context->layerDefinitions);
  destroySettings(context->settings);
  for (TextBuffer* status : context->statusTexts) destroyTextBuffer(status);
  engineFree(context);
}

LayerDefinitions* scriptLayerDefinitions(ScriptContext* context) {
  return context->layerDefinitions;
}

Settings* scriptSettings(ScriptContext* context) { return context->settings; }

long scanAllowance(const ScriptContext* context, long own) {
  if (!context || !context->allowance.active) return own;
  long left = context->allowance.scan > 0 ? context->allowance.scan : 0;
  return left < own ? left : own;
}

void chargeScan(const ScriptContext* context, long characters) {
  if (!context || !context->allowance.active || characters <= 0) return;
  AdvanceAllowance& allowance = context->allowance;
  allowance.scan = characters < allowance.scan ? allowance.scan - characters : 0;
}

void noteOrigin(ScriptContext* context, OriginList* list, int entry, int statement) {
  if (!context || !list || entry < 0) return;
  if (list->count > entry) list->count = entry;
  if (!growArrayOf(&list->origins, &list->capacity, entry + 1, kFirstOriginCapacity)) return;
  // Entries whose origins were lost to short memory stay without one.
  while (list->count < entry) list->origins[list->count++] = kNoOrigin;
  list->origins[list->count++] = originOf(context, statement);
}

void forgetOrigins(ScriptContext* context) {
  context->blockOrigins.count = 0;
  context->choiceOrigins.count = 0;
  stringListClear(context->originFiles);
}

int blockLocation(const ScriptContext* context, int i, const char** file, int* line, int* column) {
  // A list emptied and not refilled since still holds the origins of its old entries.
  if (i >= blockCount(context)) i = -1;
  return originLocation(context, &context->blockOrigins, i, file, line, column);
}

int choiceLocation(const ScriptContext* context, int i, const char** file, int* line, int* column) {
  if (i >= choiceCount(context)) i = -1;
  return originLocation(context, &context->choiceOrigins, i, file, line, column);
}

void setGlobalSaveReader(GlobalSaveReader reader) { globalSaveReader = reader; }
