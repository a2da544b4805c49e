// Feeds arbitrary bytes to the variable declarations reader as "Variables.xml" of a scenario
// archive in memory beside a small Layers.xml, by making a script context over it, with a
// sink that hears of every skipped declaration. Every declared name must then be a variable
// of value 0, the names must be whole texts, and the context must free all it made. A document
// above the cap for Variables.xml declares nothing.
#include <libxml/xmlerror.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/diagnostics.h"
#include "memory_archive.h"
#include "script/containers.h"
#include "script/document_caps.h"
#include "script/script_context.h"

namespace {

std::vector<memory_archive::Document> documents;

void ignoreXmlError(void*, const char*, ...) {}

void check(bool condition) {
  if (!condition) std::abort();
}

// Every finding has a known code and a message that can be read to its end.
void hear(void*, int code, int line, int column, const char* message) {
  check(diagnosticId(code) != nullptr && line >= 0 && column >= 0);
  if (message) check(std::strlen(message) < 1000);
}

const DiagnosticSink sink = {hear, nullptr};

void checkDeclared(const ScriptContext* context, const StringList* names) {
  for (int i = 0; i < stringListCount(names); ++i) {
    const char* name = stringListGet(names, i);
    check(name != nullptr);
    DictionaryEntry* entry = dictionaryFind(context->variables, name, true);
    check(entry && entryNumber(entry) == 0);
  }
  check(stringListGet(names, stringListCount(names)) == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xmlSetGenericErrorFunc(nullptr, ignoreXmlError);
  documents = {{"Layers.xml", memory_archive::layersXml({"bg", "chara"})}};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The context owns the archive, which borrows the input for this run only.
  ScriptContext* context =
      prepareScript(memory_archive::open(documents, "Variables.xml", data, size), &sink);
  if (!context) return 0;
  if (static_cast<long>(size) > kVariablesDocumentCap) {
    check(stringListCount(context->localVariableNames) == 0);
    check(stringListCount(context->globalVariableNames) == 0);
  }
  checkDeclared(context, context->localVariableNames);
  checkDeclared(context, context->globalVariableNames);
  destroyScript(context);
  return 0;
}
