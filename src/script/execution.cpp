// Statement execution walks the statements of the current file by index. Each statement's name
// is looked up in the command table; the code found there selects an action from a constant
// table. Actions that only change the script's state (variables, jumps, file changes, the
// chapter name, the text box rectangle) take effect at once; the others append their name and
// argument to the command block. "*t", "*ss" and "mix" stop the advance, "*se" and the end of
// the statements end it, and a cap on the statements of one advance keeps a circle of jumps
// from hanging the program.
//
// The command block and the choice list are pairs of parallel string lists. A pair is appended
// as a whole or not at all, so a failed append can never shift one list against the other.
#include "script/execution.h"

#include <cstring>

#include "script/containers.h"
#include "script/evaluator.h"
#include "script/layer_definitions.h"
#include "script/lexer.h"
#include "script/script_context.h"
#include "script/text_buffer.h"
#include "script/text_expansion.h"

namespace {

int pairedCount(const StringList* first, const StringList* second) {
  int a = stringListCount(first);
  int b = stringListCount(second);
  return a < b ? a : b;
}

// Appends both texts or neither: when the second append fails, the first is taken back.
int appendPair(StringList* first, StringList* second, const char* a, const char* b) {
  int index = stringListAppend(first, a);
  if (index < 0) return 1;
  if (stringListAppend(second, b) < 0) {
    stringListTruncate(first, index);
    return 1;
  }
  return 0;
}

int statementCount(const ScriptContext* context) {
  return pairedCount(context->statementNames, context->statementArguments);
}

int commandCode(const ScriptContext* context, const char* name) {
  if (!name) return -1;
  DictionaryEntry* entry = dictionaryFind(context->commands, name, true);
  return entry ? entryNumber(entry) : -1;
}

// Copies at most kNameLimit characters of a piece of text into out.
void copyPiece(char* out, const char* text, size_t length) {
  if (length > static_cast<size_t>(kNameLimit)) length = kNameLimit;
  std::memcpy(out, text, length);
  out[length] = '\0';
}

bool conditionHolds(const ScriptContext* context, ScriptValue* value, const char* text,
                    int length) {
  if (!value) return false;
  evaluateSpan(context, text, length, value);
  return value->kind == ValueInteger && value->number != 0;
}

void rememberArgument(ScriptContext* context, int code, const DictionaryEntry* entry,
                      const char* argument) {
  TextBuffer* target = nullptr;
  switch (code) {
    case CommandLayer:
      target = static_cast<TextBuffer*>(entryPointer(entry));
      break;
    case CommandMusic:
      target = context->statusTexts[StatusMusic];
      break;
    case CommandMask:
      target = context->statusTexts[StatusMask];
      break;
    case CommandTitle:
      target = context->statusTexts[StatusTitle];
      break;
    case CommandTrans:
      target = context->statusTexts[StatusTrans];
      break;
    default:
      break;
  }
  if (target) textBufferSet(target, argument);
}

using StatementAction = int (*)(ScriptContext* context, const char* name, const char* argument);

int doVariable(ScriptContext* context, const char*, const char* argument) {
  assignVariable(context, argument);
  return StepContinue;
}

int doIfjamp(ScriptContext* context, const char*, const char* argument) {
  conditionalJump(context, argument);
  return StepContinue;
}

int doJamp(ScriptContext* context, const char*, const char* argument) {
  jumpToLabel(context, argument);
  return StepContinue;
}

int doGather(ScriptContext* context, const char* name, const char* argument) {
  appendBlockCommand(context, name, argument);
  return StepContinue;
}

int doText(ScriptContext* context, const char*, const char* argument) {
  appendBlockCommand(context, "*t", argument);
  expandText(context, context->message, argument);
  context->messageKind = MessageSentence;
  return StepStop;
}

int doMix(ScriptContext* context, const char*, const char*) {
  appendBlockCommand(context, "mix", "");
  return StepStop;
}

int doLoad(ScriptContext* context, const char*, const char* argument) {
  loadCommand(context, argument);
  return StepContinue;
}

int doReset(ScriptContext* context, const char*, const char*) {
  resetScript(context);
  return StepContinue;
}

int doTextbox(ScriptContext* context, const char*, const char* argument) {
  appendBlockCommand(context, "textbox", "");
  textboxCommand(context, argument);
  return StepContinue;
}

int doChapter(ScriptContext* context, const char*, const char* argument) {
  expandText(context, context->chapterName, argument);
  return StepContinue;
}

int doSelectStart(ScriptContext* context, const char*, const char*) {
  appendBlockCommand(context, "*ss", "");
  context->messageKind = MessageSelect;
  readChoices(context);
  return StepStop;
}

int doSelectEnd(ScriptContext*, const char*, const char*) { return StepEnd; }

// Indexed by command code; code 16 is unused.
const StatementAction statementActions[] = {
    doVariable, doIfjamp, doJamp,    doGather,      doGather, doGather,
    doText,     doMix,    doGather,  doLoad,        doReset,  doTextbox,
    doGather,   doGather, doChapter, doSelectStart, nullptr,  doSelectEnd,
};
constexpr int kActionCount = sizeof statementActions / sizeof statementActions[0];

}  // namespace

int advance(ScriptContext* context) {
  if (!context) return 0;
  stringListClear(context->blockNames);
  stringListClear(context->blockArguments);
  for (int executed = 0; executed < kAdvanceStatementLimit; ++executed) {
    if (step(context) != StepContinue) break;
  }
  return 0;
}

int step(ScriptContext* context) {
  if (context->position < 0 || context->position >= statementCount(context)) return StepEnd;
  int index = context->position++;
  const char* name = stringListGet(context->statementNames, index);
  const char* argument = stringListGet(context->statementArguments, index);
  DictionaryEntry* entry = dictionaryFind(context->commands, name, true);
  if (!entry) return StepContinue;
  int code = entryNumber(entry);
  if (code < 0 || code >= kActionCount || !statementActions[code]) return StepContinue;
  rememberArgument(context, code, entry, argument);
  return statementActions[code](context, name, argument);
}

int blockCount(const ScriptContext* context) {
  return pairedCount(context->blockNames, context->blockArguments);
}

int blockCommandCode(const ScriptContext* context, int i) {
  return commandCode(context, blockCommandName(context, i));
}

const char* blockCommandName(const ScriptContext* context, int i) {
  return i >= 0 && i < blockCount(context) ? stringListGet(context->blockNames, i) : nullptr;
}

const char* blockArgument(const ScriptContext* context, int i) {
  return i >= 0 && i < blockCount(context) ? stringListGet(context->blockArguments, i) : nullptr;
}

int appendBlockCommand(ScriptContext* context, const char* name, const char* argument) {
  appendPair(context->blockNames, context->blockArguments, name ? name : "",
             argument ? argument : "");
  return 0;
}

const char* messageText(const ScriptContext* context) { return textBufferData(context->message); }

int choiceCount(const ScriptContext* context) {
  return pairedCount(context->choiceLabels, context->choiceTexts);
}

const char* choiceText(const ScriptContext* context, int i) {
  return i >= 0 && i < choiceCount(context) ? stringListGet(context->choiceTexts, i) : nullptr;
}

int selectChoice(ScriptContext* context, int i) {
  if (i < 0 || i >= choiceCount(context)) return 1;
  return jumpToLabel(context, stringListGet(context->choiceLabels, i));
}

int jumpToLabel(ScriptContext* context, const char* label) {
  if (!label) return 1;
  DictionaryEntry* entry = dictionaryFind(context->labels, label, true);
  if (!entry) return 1;
  context->position = entryNumber(entry);
  return 0;
}

TextBoxRect copyTextBoxRect(const ScriptContext* context) { return context->textBoxRect; }

int isOn(const char* text) { return text && std::strcmp(text, "on") == 0 ? 0 : 1; }

void readChoices(ScriptContext* context) {
  stringListClear(context->choiceLabels);
  stringListClear(context->choiceTexts);
  ScriptValue* value = createValue();
  while (context->position >= 0 && context->position < statementCount(context)) {
    int index = context->position++;
    const char* label = stringListGet(context->statementNames, index);
    const char* text = stringListGet(context->statementArguments, index);
    const char* colon = std::strchr(text, ':');
    if (colon) {
      if (!conditionHolds(context, value, text, static_cast<int>(colon - text))) continue;
      text = colon + 1;
    }
    if (commandCode(context, label) == CommandSelectEnd) break;
    appendPair(context->choiceLabels, context->choiceTexts, label, text);
  }
  destroyValue(value);
}

void assignVariable(ScriptContext* context, const char* argument) {
  const char* op = argument;
  while (*op && !isOperatorCharacter(*op)) ++op;
  if (!*op || op == argument || op - argument > kNameLimit || op[1] == '\0') return;
  char name[kNameLimit + 1];
  copyPiece(name, argument, static_cast<size_t>(op - argument));
  if (!dictionaryFind(context->variables, name, true)) return;
  ScriptValue* value = createValue();
  if (!value) return;
  evaluate(context, op + 1, value);
  DictionaryEntry* entry = dictionaryFind(context->variables, name, true);
  if (value->kind == ValueInteger && entry) {
    // Adding and subtracting wrap like the evaluator's arithmetic.
    unsigned current = static_cast<unsigned>(entryNumber(entry));
    unsigned operand = static_cast<unsigned>(value->number);
    if (*op == '=') setEntryNumber(entry, value->number);
    if (*op == '+') setEntryNumber(entry, static_cast<int>(current + operand));
    if (*op == '-') setEntryNumber(entry, static_cast<int>(current - operand));
  }
  destroyValue(value);
}

void conditionalJump(ScriptContext* context, const char* argument) {
  const char* comma = std::strchr(argument, ',');
  size_t conditionLength = comma ? static_cast<size_t>(comma - argument) : std::strlen(argument);
  if (conditionLength > static_cast<size_t>(kNameLimit)) conditionLength = kNameLimit;
  char label[kNameLimit + 1];
  copyPiece(label, comma ? comma + 1 : "", comma ? std::strlen(comma + 1) : 0);
  ScriptValue* value = createValue();
  if (conditionHolds(context, value, argument, static_cast<int>(conditionLength))) {
    jumpToLabel(context, label);
  }
  destroyValue(value);
}

void loadCommand(ScriptContext* context, const char* argument) {
  PtrVector* values = createPtrVector(destroyValue);
  if (!values) return;
  splitLiteralArguments(context, values, argument);
  static const int oneName[] = {ValueString};
  static const int nameAndLabel[] = {ValueString, ValueString};
  auto text = [values](int i) {
    return textBufferData(static_cast<const ScriptValue*>(ptrVectorGet(values, i))->text);
  };
  if (argumentsMatch(values, 1, oneName)) {
    loadScenarioFile(context, text(0));
  } else if (argumentsMatch(values, 2, nameAndLabel) && loadScenarioFile(context, text(0)) != 1) {
    jumpToLabel(context, text(1));
  }
  destroyPtrVector(values);
}

void textboxCommand(ScriptContext* context, const char* argument) {
  static const int fourIntegers[] = {ValueInteger, ValueInteger, ValueInteger, ValueInteger};
  PtrVector* values = createPtrVector(destroyValue);
  context->textBoxRect = TextBoxRect{0, 0, 0, 0};
  if (values) splitArguments(context, values, argument, 0);
  if (values && argumentsMatch(values, 4, fourIntegers)) {
    auto number = [values](int i) {
      return static_cast<const ScriptValue*>(ptrVectorGet(values, i))->number;
    };
    context->textBoxRect = TextBoxRect{number(0), number(1), number(2), number(3)};
  }
  destroyPtrVector(values);
}

void resetScript(ScriptContext* context) {
  for (int i = 0; i < stringListCount(context->localVariableNames); ++i) {
    DictionaryEntry* entry =
        dictionaryFind(context->variables, stringListGet(context->localVariableNames, i), true);
    if (entry) setEntryNumber(entry, 0);
  }
  for (TextBuffer* status : context->statusTexts) textBufferClear(status);
  stringListClear(context->blockNames);
  stringListClear(context->blockArguments);
  stringListClear(context->choiceLabels);
  stringListClear(context->choiceTexts);
  textBufferClear(context->scratch);
  textBufferClear(context->message);
  textBufferClear(context->chapterName);
  context->messageKind = MessageNone;
  loadScenarioFile(context, "start");
  const LayerDefinitions* layers = context->layerDefinitions;
  for (int i = 0; i < layerCount(layers); ++i)
    appendBlockCommand(context, layerName(layers, i), "");
  appendBlockCommand(context, "music", "");
  appendBlockCommand(context, "sound", "");
}
