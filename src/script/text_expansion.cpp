// Text expansion walks a text once. A "$" opens an expression placeholder, a "%" a name
// placeholder; a doubled marker stands for itself. The placeholder's characters, blanks left
// out, are gathered in the context's scratch buffer and then evaluated (expressions) or looked
// up (the chapter name and the parts of the local date and time). An unclosed placeholder runs
// to the end of the text; anything unknown or invalid expands to nothing.
//
// Within an advance an expansion counts toward what the advance may scan, as the evaluator's
// own work does: every character of the text, and a fixed amount for the expansion and for
// each placeholder, which cost more than a character (reading the clock, making a number's
// text). So a circle of "chapter" statements full of placeholders ends its advance as soon as
// a circle of costly expressions would.
//
// When the output is the chapter name itself (the "chapter" statement), a "%chapter%" in the
// text means the chapter name as it was before, so the text is then built in a separate buffer
// and copied over at the end.
#include "script/text_expansion.h"

#include <cstring>

#include "core/engine_alloc.h"
#include "core/local_time.h"
#include "script/evaluator.h"
#include "script/script_context.h"
#include "script/text_buffer.h"

namespace {

// What an expansion and each of its placeholders count, in characters scanned.
constexpr long kPlaceholderCharge = 16;

struct Expansion {
  ScriptContext* context;
  TextBuffer* output;
  ScriptValue* value;  // made on the first expression placeholder
  bool cut;            // memory ran short for a part of the output
};

// Copies the placeholder's characters up to the closing marker into scratch, blanks left out,
// and returns the position after the marker (or the end of the text).
const char* gatherPlaceholder(TextBuffer* scratch, const char* p, char marker, bool* cut) {
  textBufferClear(scratch);
  for (; *p && *p != marker; ++p) {
    if (*p != ' ' && *p != '\t' && textBufferPutChar(scratch, *p) != 0) *cut = true;
  }
  return *p ? p + 1 : p;
}

void walkText(const char* text, TextBuffer* scratch, void (*plain)(void* data, char c),
              void (*placeholder)(void* data, char marker, const char* content, int offset),
              void* data, bool* cut) {
  const char* p = text;
  while (*p) {
    char c = *p++;
    if (c != '$' && c != '%') {
      if (plain) plain(data, c);
    } else if (*p == c) {
      if (plain) plain(data, c);
      ++p;
    } else {
      int offset = static_cast<int>(p - 1 - text);
      p = gatherPlaceholder(scratch, p, c, cut);
      if (placeholder) placeholder(data, c, textBufferData(scratch), offset);
    }
  }
}

void appendExpression(Expansion* expansion) {
  if (!expansion->value) expansion->value = createValue();
  ScriptValue* value = expansion->value;
  if (!value) {
    expansion->cut = true;
    return;
  }
  evaluate(expansion->context, textBufferData(expansion->context->scratch), value);
  if (value->kind == ValueInteger) {
    if (textBufferAppendFormat(expansion->output, "%d", value->number) != 0) expansion->cut = true;
  } else if (value->kind == ValueString) {
    if (textBufferAppend(expansion->output, textBufferData(value->text)) != 0) {
      expansion->cut = true;
    }
  }
}

// In the order of the parts of LocalTime that appendName writes.
const char* const kTimeNames[] = {"year", "month", "day", "hour", "minute", "second"};

void appendName(Expansion* expansion, const char* name) {
  LocalTime now = engineLocalTime();
  struct Part {
    const char* name;
    const char* format;
    int number;
  };
  const Part parts[] = {
      {kTimeNames[0], "%04d", now.year},   {kTimeNames[1], "%02d", now.month},
      {kTimeNames[2], "%02d", now.day},    {kTimeNames[3], "%02d", now.hour},
      {kTimeNames[4], "%02d", now.minute}, {kTimeNames[5], "%02d", now.second},
  };
  if (std::strcmp(name, "chapter") == 0) {
    if (textBufferAppend(expansion->output, textBufferData(expansion->context->chapterName)) != 0) {
      expansion->cut = true;
    }
    return;
  }
  for (const Part& part : parts) {
    if (std::strcmp(name, part.name) == 0) {
      if (textBufferAppendFormat(expansion->output, part.format, part.number) != 0) {
        expansion->cut = true;
      }
      return;
    }
  }
}

void appendCharacter(void* data, char c) {
  auto* expansion = static_cast<Expansion*>(data);
  if (textBufferPutChar(expansion->output, c) != 0) expansion->cut = true;
}

void appendPlaceholder(void* data, char marker, const char* content, int /*offset*/) {
  auto* expansion = static_cast<Expansion*>(data);
  chargeScan(expansion->context, kPlaceholderCharge);
  if (marker == '$') {
    appendExpression(expansion);
  } else {
    appendName(expansion, content);
  }
}

// True when the text lies inside the buffer's own storage.
bool pointsInto(const TextBuffer* buffer, const char* text) {
  return buffer && text >= buffer->data && text < buffer->data + buffer->capacity;
}

}  // namespace

int expandText(ScriptContext* context, TextBuffer* output, const char* text) {
  if (!context || !output) return 1;
  if (!text) text = "";
  chargeScan(context, static_cast<long>(std::strlen(text)) + kPlaceholderCharge);
  // Building in place would overwrite the chapter name, the scratch buffer or the text itself
  // while they are still being read.
  char* textCopy = nullptr;
  bool copyFailed = false;
  if (pointsInto(output, text) || pointsInto(context->scratch, text)) {
    textCopy = engineStrdup(text);
    copyFailed = textCopy == nullptr;
    text = textCopy ? textCopy : "";
  }
  bool cut = copyFailed;
  bool separate = output == context->chapterName || output == context->scratch;
  TextBuffer* target = separate ? createTextBuffer() : output;
  if (target) {
    if (!separate) textBufferClear(output);
    Expansion expansion{context, target, nullptr, false};
    walkText(text, context->scratch, appendCharacter, appendPlaceholder, &expansion,
             &expansion.cut);
    destroyValue(expansion.value);
    cut = cut || expansion.cut;
  } else {
    cut = true;
  }
  if (separate) {
    if (!target || textBufferSet(output, textBufferData(target)) != 0) {
      textBufferClear(output);
      cut = true;
    }
    destroyTextBuffer(target);
  }
  engineFree(textCopy);
  return cut ? 1 : 0;
}

void walkPlaceholders(const char* text, TextBuffer* scratch, void (*plain)(void* data, char c),
                      void (*placeholder)(void* data, char marker, const char* content, int offset),
                      void* data) {
  bool cut = false;
  walkText(text, scratch, plain, placeholder, data, &cut);
}

bool isPlaceholderName(const char* name) {
  if (std::strcmp(name, "chapter") == 0) return true;
  for (const char* known : kTimeNames) {
    if (std::strcmp(name, known) == 0) return true;
  }
  return false;
}
