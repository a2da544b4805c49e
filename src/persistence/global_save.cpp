// The global variables live in "GlobalSave.xml" as one "variable" element per declared global
// name, holding the value in decimal. The whole document is built before anything is written
// and then saved atomically, so a short memory or a failed write keeps the previous file.
// Reading takes every named value whose variable is declared, local or global; names no
// longer declared are ignored and disappear with the next write. A file larger than the
// declared globals can fill (save_caps) is read as one that does not parse.
#include "persistence/global_save.h"

#include "core/diagnostics.h"
#include "persistence/save_caps.h"
#include "persistence/save_document.h"
#include "persistence/save_file.h"
#include "resources/xml_query.h"
#include "script/containers.h"
#include "script/script_context.h"

namespace {

const char* const kGlobalSavePath = "GlobalSave.xml";
// The document is made whole before anything is written, so short memory keeps the old file.
constexpr char kNoMemoryForSave[] = "the save could not be written: out of memory";

// The whole document, or null when any part of it could not be made.
DocumentPtr buildDocument(ScriptContext* context) {
  DocumentPtr document = newSaveDocument("GlobalSave");
  if (!document) return nullptr;
  xmlNodePtr root = xmlDocGetRootElement(document.get());
  xmlNodePtr list = xmlNewChild(root, nullptr, xmlText("VariableList"), nullptr);
  if (!list) return nullptr;
  int count = context->globalVariableNames ? stringListCount(context->globalVariableNames) : 0;
  for (int i = 0; i < count; ++i) {
    const char* name = stringListGet(context->globalVariableNames, i);
    DictionaryEntry* entry =
        context->variables ? dictionaryFind(context->variables, name, true) : nullptr;
    if (entry && !addVariableElement(list, name, entryNumber(entry))) return nullptr;
  }
  return document;
}

}  // namespace

int saveGlobalSave(ScriptContext* context) {
  if (!context) return 0;
  DocumentPtr document = buildDocument(context);
  if (!document) {
    logDiagnostic(DiagSaveFailed, kGlobalSavePath, 0, 0, kNoMemoryForSave);
    return 0;
  }
  (void)saveDocumentWithin(document.get(), kGlobalSavePath, globalSaveCap(context));
  return 0;
}

int loadGlobalSave(ScriptContext* context) {
  if (!context) return 1;
  XmlQuery* query = xmlQueryOpenFileWithin(kGlobalSavePath, globalSaveCap(context));
  if (!query) return 1;
  restoreVariables(query, "/GlobalSave/VariableList/variable", context);
  xmlQueryClose(query);
  return 0;
}
