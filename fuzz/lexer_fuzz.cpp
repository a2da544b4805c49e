// Feeds arbitrary bytes to the scenario lexer as the file "start" of a scenario archive in
// memory, checks what it made of them, and then runs the scenario as the player does: a few
// advances, each up to the engine's own bound on statements, choosing a choice at every
// choice list, so that the bytes also drive variables, jumps, choices, "load" and "reset".
// Every input gets a new context over its own archive, which holds a Layers.xml, a
// Variables.xml of a few variables and a second scenario file beside the input.
// A circle through "load" or "reset" reads a file at every round; an advance bounded only in
// the statements it executes reads one hundreds of thousands of times
// (ExecutionRegression.AnAdvanceReadsItsFilesABoundedNumberOfTimes). As a backstop, so that
// such a circle cannot take every run's time, the archive refuses to open anything after
// kOpensPerAdvance opens in one advance, far more than an advance may load. The archive also
// counts the bytes asked of each open entry: the lexer may ask no more of one file than its
// bound on a file's bytes and one more.
#include <libxml/xmlerror.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/engine_random.h"
#include "core/local_time.h"
#include "memory_archive.h"
#include "resources/archive.h"
#include "script/containers.h"
#include "script/execution.h"
#include "script/layer_definitions.h"
#include "script/lexer.h"
#include "script/script_context.h"
#include "script/text_buffer.h"

namespace {

// Enough to pass through several choice lists and files, few enough that an input which
// spins every advance to its bound still ends well within the time limit.
constexpr int kAdvances = 3;
constexpr int kOpensPerAdvance = 1000;

std::vector<memory_archive::Document> documents;

void ignoreXmlError(void*, const char*, ...) {}

LocalTime fixedTime() { return LocalTime{2004, 3, 5, 7, 8, 9}; }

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

// What one advance left for the scenario task must be whole: a block of paired entries, each
// of which it can read, and a message or choice list to show.
void checkStop(const ScriptContext* context) {
  int count = blockCount(context);
  check(count == stringListCount(context->blockArguments));
  for (int i = 0; i < count; ++i) {
    check(blockCommandName(context, i) && blockArgument(context, i));
  }
  check(!blockCommandName(context, count) && !blockArgument(context, count));
  check(context->messageKind >= MessageSentence && context->messageKind <= MessageNone);
  check(messageText(context) != nullptr);
  for (int i = 0; i < choiceCount(context); ++i) check(choiceText(context, i) != nullptr);
  check(std::strlen(context->fileName) <= kNameLimit);
}

// The scenario archive of one run, over the memory archive, counting the opens.
struct CountingArchive {
  Archive archive;
  Archive* inner;
  int opens;
  long long bytesAsked;  // of the open entry, by getChar and read
};

CountingArchive* countingOf(Archive* a) { return static_cast<CountingArchive*>(a->state); }
Archive* innerOf(Archive* a) { return countingOf(a)->inner; }

int countOpen(Archive* a, int result) {
  countingOf(a)->bytesAsked = 0;
  return result;
}

void countAsked(Archive* a, long long bytes) {
  countingOf(a)->bytesAsked += bytes;
  check(countingOf(a)->bytesAsked <= kScenarioFileByteLimit + 1);
}

const ArchiveOps kCountingOps = {
    [](Archive* a, const char* name) {
      return ++countingOf(a)->opens > kOpensPerAdvance
                 ? static_cast<int>(ArchiveNoEntry)
                 : countOpen(a, archiveOpenEntry(innerOf(a), name));
    },
    [](Archive* a, int index) {
      return ++countingOf(a)->opens > kOpensPerAdvance
                 ? static_cast<int>(ArchiveNoEntry)
                 : countOpen(a, archiveOpenEntryAt(innerOf(a), index));
    },
    [](Archive* a, const char* name) { return archiveFindEntry(innerOf(a), name); },
    [](Archive* a) { return archiveEntryCount(innerOf(a)); },
    [](Archive* a) {
      archiveDestroy(innerOf(a));
      delete countingOf(a);
    },
    [](Archive* a) {
      countAsked(a, 1);
      return archiveGetChar(innerOf(a));
    },
    [](Archive* a, void* buffer, int size, int count) {
      countAsked(a, static_cast<long long>(size > 0 ? size : 0) * (count > 0 ? count : 0));
      return archiveRead(innerOf(a), buffer, size, count);
    },
    [](Archive* a, int offset, int origin) { return archiveSeek(innerOf(a), offset, origin); },
    [](Archive* a) { return archiveEntrySize(innerOf(a)); },
    [](Archive* a) { return archiveTell(innerOf(a)); },
    [](Archive* a) { return archiveAtEnd(innerOf(a)); },
    [](Archive* a) { return archiveCloseEntry(innerOf(a)); },
};

// The counting archive over the inner one, which it then owns; null when there is none.
Archive* counted(Archive* inner) {
  if (!inner) return nullptr;
  auto* made = new (std::nothrow) CountingArchive{{nullptr, &kCountingOps}, inner, 0, 0};
  if (!made) {
    archiveDestroy(inner);
    return nullptr;
  }
  made->archive.state = made;
  return &made->archive;
}

bool atEnd(const ScriptContext* context) {
  return context->position < 0 || context->position >= stringListCount(context->statementNames);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xmlSetGenericErrorFunc(nullptr, ignoreXmlError);
  setLocalTimeSource(fixedTime);
  documents = {
      {"Layers.xml", memory_archive::layersXml({"bg", "chara", "music"})},
      {"Variables.xml",
       "<VariableList><variable type=\"local\">x</variable><variable type=\"local\">tea"
       "</variable><variable type=\"global\">g</variable></VariableList>"},
      {"scene2",
       "#label mid\n@Second $x$ %chapter%.\n#variable x+1\n!\nx>2:Out,out\n"
       "Again,mid\n!\n#label out\n#chapter Two\n#load start\n"},
  };
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The context owns the archive, which borrows the input for this run only.
  ScriptContext* context =
      prepareScript(counted(memory_archive::open(documents, "start", data, size)), nullptr);
  if (!context) return 0;
  CountingArchive* archive = countingOf(context->archive);
  archive->opens = 0;
  seedEngineRandom(1);
  int loaded = loadScenarioFile(context, "start");
  check(loaded == 0 || loaded == 2);
  check(std::strcmp(context->fileName, "start") == 0 && context->position == 0);
  checkStatements(context);
  for (int i = 0; i < kAdvances && !atEnd(context); ++i) {
    archive->opens = 0;
    advance(context);
    checkStop(context);
    if (context->messageKind == MessageSelect && choiceCount(context) > 0) {
      selectChoice(context, i % choiceCount(context));
    }
  }
  destroyScript(context);
  return 0;
}
