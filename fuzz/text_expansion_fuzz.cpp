// Feeds arbitrary bytes to text expansion as a message text, over a context with a few
// variables, a chapter name and a fixed local time. The first byte also chooses whether the
// text is expanded into the chapter name itself, which "%chapter%" then refers to.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/engine_random.h"
#include "core/local_time.h"
#include "script/containers.h"
#include "script/script_context.h"
#include "script/text_buffer.h"
#include "script/text_expansion.h"

namespace {

ScriptContext context{};
TextBuffer* output = nullptr;

LocalTime fixedTime() { return LocalTime{2004, 3, 5, 7, 8, 9}; }

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  context.variables = createDictionary(100, 100);
  context.scratch = createTextBuffer();
  context.chapterName = createTextBuffer();
  context.message = createTextBuffer();
  output = createTextBuffer();
  if (!context.variables || !context.scratch || !context.chapterName || !context.message ||
      !output) {
    std::abort();
  }
  for (const char* name : {"score", "x", "chapter"}) {
    DictionaryEntry* entry = dictionaryFind(context.variables, name, false);
    if (!entry) std::abort();
    setEntryNumber(entry, static_cast<int>(std::strlen(name)));
  }
  setLocalTimeSource(fixedTime);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  seedEngineRandom(3);
  if (textBufferSet(context.chapterName, "Prologue") != 0) return 0;
  bool intoChapter = size > 0 && (data[0] & 1);
  TextBuffer* target = intoChapter ? context.chapterName : output;
  expandText(&context, target, text.c_str());
  check(target->length == static_cast<int>(std::strlen(target->data)));
  // The expansion of the expansion must not disturb the buffers either.
  expandText(&context, context.message, textBufferData(target));
  check(context.message->length == static_cast<int>(std::strlen(context.message->data)));
  return 0;
}
