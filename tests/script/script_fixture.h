// Small game folders for the script tests: each test writes the documents and scenario files
// it needs into "ta" and makes a real script context from them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "script/containers.h"
#include "script/execution.h"
#include "script/script_context.h"
#include "support/files.h"

using Pairs = std::vector<std::pair<std::string, std::string>>;

// One layer per name, in the given order.
inline std::string layersXml(const std::vector<std::string>& names) {
  std::string xml = "<LayerList>";
  int priority = 0;
  for (const std::string& name : names) {
    xml += "<Layer><name>" + name + "</name><priority>" + std::to_string(priority++) +
           "</priority><x>0</x><y>0</y><width>640</width><height>480</height></Layer>";
  }
  return xml + "</LayerList>";
}

// Declarations as (name, type) pairs.
inline std::string variablesXml(const Pairs& declarations) {
  std::string xml = "<VariableList>";
  for (const auto& [name, type] : declarations) {
    xml += "<variable type=\"" + type + "\">" + name + "</variable>";
  }
  return xml + "</VariableList>";
}

struct ScriptDeleter {
  void operator()(ScriptContext* context) const { destroyScript(context); }
};
using ScriptPtr = std::unique_ptr<ScriptContext, ScriptDeleter>;

// Writes the files into "ta" (a Layers.xml with the layer bg unless one is given) and makes
// the context, which has already run its first advance.
inline ScriptPtr makeScript(const std::map<std::string, std::string>& files) {
  if (!files.count("Layers.xml")) writeFile("ta/Layers.xml", layersXml({"bg"}));
  for (const auto& [name, bytes] : files) writeFile("ta/" + name, bytes);
  return ScriptPtr(createScript("ta"));
}

inline Pairs listPairs(const StringList* first, const StringList* second) {
  Pairs pairs;
  for (int i = 0; i < stringListCount(first) && i < stringListCount(second); ++i) {
    pairs.emplace_back(stringListGet(first, i), stringListGet(second, i));
  }
  return pairs;
}

inline Pairs statements(const ScriptContext* context) {
  return listPairs(context->statementNames, context->statementArguments);
}

inline Pairs block(const ScriptContext* context) {
  Pairs pairs;
  for (int i = 0; i < blockCount(context); ++i) {
    pairs.emplace_back(blockCommandName(context, i), blockArgument(context, i));
  }
  return pairs;
}

inline Pairs choices(const ScriptContext* context) {
  return listPairs(context->choiceLabels, context->choiceTexts);
}

// The value of a declared variable; -999999 when it is not declared.
inline int variable(const ScriptContext* context, const char* name) {
  DictionaryEntry* entry = dictionaryFind(context->variables, name, true);
  return entry ? entryNumber(entry) : -999999;
}

inline void setVariable(ScriptContext* context, const char* name, int value) {
  DictionaryEntry* entry = dictionaryFind(context->variables, name, true);
  if (entry) setEntryNumber(entry, value);
}
