// Feeds arbitrary bytes to the global save loader as "GlobalSave.xml" of the working folder (a
// private folder, entered at the first input and removed at exit), over a script context that
// declares a few global and local variables. What was loaded is then saved and loaded again
// into cleared variables: the global variables, which are what the file holds, must come back
// with the same values. A file above the cap for the game's global save never loads.
#include <libxml/xmlerror.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "memory_archive.h"
#include "persistence/global_save.h"
#include "persistence/save_caps.h"
#include "private_folder.h"
#include "script/containers.h"
#include "script/script_context.h"

namespace {

constexpr char kSavePath[] = "GlobalSave.xml";

std::vector<memory_archive::Document> documents;
ScriptContext* context = nullptr;

void ignoreXmlError(void*, const char*, ...) {}

void check(bool condition) {
  if (!condition) std::abort();
}

void clearVariables() {
  for (StringList* names : {context->localVariableNames, context->globalVariableNames}) {
    for (int i = 0; i < stringListCount(names); ++i) {
      setEntryNumber(dictionaryFind(context->variables, stringListGet(names, i), true), 0);
    }
  }
}

std::vector<int> globalValues() {
  std::vector<int> values;
  for (int i = 0; i < stringListCount(context->globalVariableNames); ++i) {
    const char* name = stringListGet(context->globalVariableNames, i);
    values.push_back(entryNumber(dictionaryFind(context->variables, name, true)));
  }
  return values;
}

void destroyContext() { destroyScript(context); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xmlSetGenericErrorFunc(nullptr, ignoreXmlError);
  documents = {
      {"Layers.xml", memory_archive::layersXml({"bg"})},
      {"Variables.xml",
       "<VariableList><variable type=\"global\">counter</variable><variable type=\"global\">"
       "cleared</variable><variable type=\"global\">a b</variable><variable type=\"local\">"
       "lang</variable></VariableList>"},
  };
  // The context's archive holds no input, so one context serves every run.
  context = prepareScript(memory_archive::open(documents, "start", nullptr, 0), nullptr);
  if (!context || stringListCount(context->globalVariableNames) != 3) std::abort();
  std::atexit(destroyContext);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  private_folder::enter("global-save-fuzz");
  if (!private_folder::writeFile(kSavePath, data, size)) std::abort();
  clearVariables();
  if (static_cast<long>(size) > globalSaveCap(context)) {
    check(loadGlobalSave(context) != 0);
    return 0;
  }
  if (loadGlobalSave(context) != 0) return 0;
  std::vector<int> loaded = globalValues();
  check(saveGlobalSave(context) == 0);
  clearVariables();
  check(loadGlobalSave(context) == 0);
  check(globalValues() == loaded);
  return 0;
}
