// Feeds arbitrary bytes to the expression evaluator as one expression, over a context that
// declares a few variables, and to the argument splitters at both depths. The values must be
// well formed; the evaluator must neither trap on arithmetic nor run out of stack or time.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/engine_random.h"
#include "script/containers.h"
#include "script/evaluator.h"
#include "script/script_context.h"
#include "script/text_buffer.h"

namespace {

ScriptContext context{};

void check(bool condition) {
  if (!condition) std::abort();
}

void checkValue(const ScriptValue* value) {
  check(value->kind >= ValueInvalid && value->kind <= ValueString);
  if (value->kind == ValueString) {
    check(value->text && value->text->length == static_cast<int>(std::strlen(value->text->data)));
  }
}

void checkSplit(const char* text, int depth, bool literal) {
  PtrVector* values = createPtrVector(destroyValue);
  if (!values) return;
  if (literal) {
    splitLiteralArguments(&context, values, text);
  } else {
    splitArguments(&context, values, text, depth);
  }
  for (int i = 0; i < ptrVectorCount(values); ++i) {
    auto* value = static_cast<const ScriptValue*>(ptrVectorGet(values, i));
    check(value->kind != ValueInvalid);
    checkValue(value);
    if (value->kind == ValueString) check(value->text->length <= 127);
  }
  destroyPtrVector(values);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  context.variables = createDictionary(100, 100);
  if (!context.variables) std::abort();
  const struct {
    const char* name;
    int value;
  } variables[] = {{"x", 5}, {"y", -3}, {"big", INT_MAX}, {"small", INT_MIN}, {"a b", 1}};
  for (const auto& variable : variables) {
    DictionaryEntry* entry = dictionaryFind(context.variables, variable.name, false);
    if (!entry) std::abort();
    setEntryNumber(entry, variable.value);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  seedEngineRandom(7);
  ScriptValue* value = createValue();
  if (!value) return 0;
  evaluate(&context, text.c_str(), value);
  checkValue(value);
  destroyValue(value);
  checkSplit(text.c_str(), 0, false);
  checkSplit(text.c_str(), 1, false);
  checkSplit(text.c_str(), 0, true);
  return 0;
}
