// Feeds arbitrary bytes to the scenario lexer as the file "start" of the scenario archive,
// checks what it made of them, and then executes a bounded number of the statements, so that
// the bytes also drive variables, jumps, choices, "load" and "reset".
// One script context serves every input; before each run its state is put back to the state
// of a new context, so that a run depends only on its own bytes. The context is made once
// from a directory archive in a temporary folder, since that is how a context opens "ta";
// for the runs its archive is then an archive in memory of the same entries, with the input
// as "start", so that no file is written per input.
#include <libxml/xmlerror.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "core/engine_random.h"
#include "core/local_time.h"
#include "resources/archive.h"
#include "resources/game_archive.h"
#include "resources/memory_source.h"
#include "script/containers.h"
#include "script/execution.h"
#include "script/layer_definitions.h"
#include "script/lexer.h"
#include "script/script_context.h"
#include "script/text_buffer.h"

namespace {

constexpr int kStepLimit = 2000;
constexpr int kFileReadLimit = 8;

std::string archiveDirectory;
ScriptContext* script = nullptr;

struct FixedEntry {
  const char* name;
  const char* text;
};

// The scenario archive's entries besides "start".
const FixedEntry fixedEntries[] = {
    {"Layers.xml",
     "<LayerList><Layer><name>bg</name><priority>0</priority><x>0</x><y>0</y>"
     "<width>640</width><height>480</height></Layer><Layer><name>music</name>"
     "<priority>1</priority><x>0</x><y>0</y><width>64</width><height>48</height>"
     "</Layer></LayerList>"},
    {"Variables.xml",
     "<VariableList><variable type=\"local\">x</variable><variable type=\"global\">"
     "g</variable></VariableList>"},
    {"scene2",
     "#label mid\n@Second $x$ %chapter%.\n#variable x+1\n!\nx>2:Out,out\n"
     "Again,mid\n!\n#label out\n#chapter Two\n"},
};
constexpr int kEntryCount = 1 + static_cast<int>(std::size(fixedEntries));

void ignoreXmlError(void*, const char*, ...) {}

LocalTime fixedTime() { return LocalTime{2004, 3, 5, 7, 8, 9}; }

bool writeEntry(const char* name, const void* data, size_t size) {
  FILE* file = std::fopen((archiveDirectory + "/" + name).c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

bool writeText(const char* name, const char* text) { return writeEntry(name, text, strlen(text)); }

void removeFolder() {
  std::remove((archiveDirectory + "/start").c_str());
  for (const FixedEntry& entry : fixedEntries) {
    std::remove((archiveDirectory + "/" + entry.name).c_str());
  }
  rmdir(archiveDirectory.c_str());
}

void destroyContext() { destroyScript(script); }

// The scenario archive of one run: the input as "start", which the archive borrows, beside the
// fixed entries. False when memory is short.
bool openArchiveOver(const uint8_t* data, size_t size) {
  if (size > INT_MAX) return false;
  MemoryEntry entries[kEntryCount] = {{"start", data, static_cast<int>(size)}};
  for (int i = 1; i < kEntryCount; ++i) {
    const char* text = fixedEntries[i - 1].text;
    entries[i] = MemoryEntry{fixedEntries[i - 1].name, reinterpret_cast<const unsigned char*>(text),
                             static_cast<int>(std::strlen(text))};
  }
  script->archive = openMemoryArchive(entries, kEntryCount);
  return script->archive != nullptr;
}

void check(bool condition) {
  if (!condition) std::abort();
}

// The statements are paired, within their limits, and every label names a "label" statement.
void checkStatements(ScriptContext* context) {
  int count = stringListCount(context->statementNames);
  check(count == stringListCount(context->statementArguments));
  for (int i = 0; i < count; ++i) {
    const char* name = stringListGet(context->statementNames, i);
    const char* argument = stringListGet(context->statementArguments, i);
    check(std::strlen(name) <= kNameLimit);
    check(std::strlen(argument) <= (std::strcmp(name, "*t") == 0 ? kTextLimit : kNameLimit));
    if (std::strcmp(name, "label") != 0) continue;
    DictionaryEntry* entry = dictionaryFind(context->labels, argument, true);
    check(entry && entryNumber(entry) >= i && entryNumber(entry) < count);
    check(std::strcmp(stringListGet(context->statementArguments, entryNumber(entry)), argument) ==
          0);
  }
}

// Puts back what a new context holds: values 0, empty texts and layer values, the rectangle.
void resetState(ScriptContext* context) {
  for (StringList* names : {context->localVariableNames, context->globalVariableNames}) {
    for (int i = 0; i < stringListCount(names); ++i) {
      setEntryNumber(dictionaryFind(context->variables, stringListGet(names, i), true), 0);
    }
  }
  for (int i = 0; i < layerCount(context->layerDefinitions); ++i) {
    textBufferClear(layerValue(context->layerDefinitions, i));
  }
  for (TextBuffer* status : context->statusTexts) textBufferClear(status);
  textBufferClear(context->message);
  textBufferClear(context->chapterName);
  context->textBoxRect = TextBoxRect{0, 0, 100, 100};
  context->messageKind = MessageNone;
}

// True when the next statement reads a file again ("load" or "reset"), which is slow enough
// that a loop of them must be cut short.
bool readsAFile(const ScriptContext* context) {
  const char* name = stringListGet(context->statementNames, context->position);
  DictionaryEntry* entry = name ? dictionaryFind(context->commands, name, true) : nullptr;
  return entry && (entryNumber(entry) == CommandLoad || entryNumber(entry) == CommandReset);
}

void run(ScriptContext* context) {
  stringListClear(context->blockNames);
  stringListClear(context->blockArguments);
  int fileReads = 0;
  for (int executed = 0; executed < kStepLimit; ++executed) {
    if (readsAFile(context) && ++fileReads > kFileReadLimit) break;
    int result = step(context);
    check(blockCount(context) == stringListCount(context->blockNames));
    if (result == StepEnd) break;
    if (result == StepStop && context->messageKind == MessageSelect && choiceCount(context) > 0) {
      check(choiceText(context, choiceCount(context) - 1) != nullptr);
      selectChoice(context, executed % choiceCount(context));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/tirnel-lexer-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  archiveDirectory = pattern;
  xmlSetGenericErrorFunc(nullptr, ignoreXmlError);
  setLocalTimeSource(fixedTime);
  bool written = writeText("start", "");
  for (const FixedEntry& entry : fixedEntries) {
    written = written && writeText(entry.name, entry.text);
  }
  if (written) script = createScript(archiveDirectory.c_str());
  removeFolder();
  if (!script) std::abort();
  std::atexit(destroyContext);
  // Each run brings its own archive; the directory one has done its work.
  archiveDestroy(script->archive);
  script->archive = nullptr;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!openArchiveOver(data, size)) return 0;
  seedEngineRandom(1);
  resetState(script);
  check(loadScenarioFile(script, "start") == 0);
  check(std::strcmp(script->fileName, "start") == 0 && script->position == 0);
  checkStatements(script);
  run(script);
  // The archive borrows the input, which is gone after this run.
  archiveDestroy(script->archive);
  script->archive = nullptr;
  return 0;
}
