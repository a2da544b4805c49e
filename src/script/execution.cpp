// Statement execution walks the statements of the current file by index. Each statement's name
// is looked up in the command table; the code found there selects an action from a constant
// table. Actions that only change the script's state (variables, jumps, file changes, the
// chapter name, the text box rectangle) take effect at once; the others append their name and
// argument to the command block. "*t", "*ss" and "mix" stop the advance, "*se" and the end of
// the statements end it.
//
// A circle of jumps that never meets a stop must not keep the program from responding, and
// neither may a circle whose every round costs much: one that gathers a command block entry
// (which the scenario task then carries out), loads a file or evaluates a costly expression.
// So one advance has bounds on each of these costs, checked before every statement; when one
// is reached, the advance returns as if that statement were a stop, and the program gets its
// turn to answer the window. The scenario task then goes on with advanceOn on the next frame,
// from the statement that was not executed, until a real stop: what the block gathered stays
// in it, less each entry a later one replaces (so the block stays small however long the
// loop), and the reader sees only the stop the statements really reach, exactly as without
// the bounds.
//
// The command block and the choice list are pairs of parallel string lists. A pair is appended
// as a whole or not at all, so a failed append can never shift one list against the other.
// Beside each entry the context notes the statement it came from, so that the player can name
// the line of a picture that does not load.
//
// What the script skips while it runs (a statement that is no command, a jump to a label the
// file does not define, a "load" of a file the archive lacks) is told to the log of findings,
// which writes only when TIRNEL_LOG asks for it. A place is taken before the statement acts,
// since a "load" changes the file whose lines it names.
#include "script/execution.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "core/diagnostics.h"
#include "core/engine_alloc.h"
#include "core/startup_log.h"
#include "resources/archive.h"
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

// Where a statement stands, as a finding names it: "ta/start", its line and its column (0 when
// unknown); no file at all for an action not run by step.
struct Place {
  char file[sizeof kScenarioArchiveName + kNameLimit + 1];
  int line;
  int column;
};

Place placeOf(const ScriptContext* context, int statement) {
  Place place = {"", 0, 0};
  if (statement < 0) return place;
  std::snprintf(place.file, sizeof place.file, "%s/%s", kScenarioArchiveName, context->fileName);
  if (statementLocation(context, statement, &place.line, &place.column) != 0) {
    place.line = 0;
    place.column = 0;
  }
  return place;
}

// Whether the log of findings writes: asked once per advance, and directly outside one. A
// finding's place and message are made only then, as making them costs more than a skipped
// statement does.
bool findingsTold(const ScriptContext* context) {
  return context->allowance.active ? context->allowance.logging : startupLogOn();
}

void report(const Place& place, int code, const char* message) {
  logDiagnostic(code, place.file, place.line, place.column, message);
}

// The label names the current file, which a "load" may just have changed.
void reportUndefinedLabel(const ScriptContext* context, const Place& place, const char* label) {
  char message[2 * kNameLimit + 64];
  std::snprintf(message, sizeof message, "label \"%.127s\" is not defined in %s/%s", label,
                kScenarioArchiveName, context->fileName);
  report(place, DiagUndefinedLabel, message);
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

// A value on the stack: a condition that is an integer allocates nothing.
bool conditionHolds(const ScriptContext* context, const char* text, int length) {
  ScriptValue value{ValueInvalid, 0, nullptr};
  evaluateSpan(context, text, length, &value);
  destroyTextBuffer(value.text);
  return value.kind == ValueInteger && value.number != 0;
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
  if (!target) return;
  textBufferSet(target, argument);
  // A clearing layer empties the layers above it on screen, so their notes go too: a save
  // must not bring back pictures the reader no longer sees.
  if (code == CommandLayer) {
    LayerDefinitions* layers = context->layerDefinitions;
    clearValuesAbove(layers, layerWithValue(layers, target));
  }
}

// Appends a block entry made by the statement with that index (-1: by none).
void appendBlockEntry(ScriptContext* context, const char* name, const char* argument,
                      int statement) {
  if (appendPair(context->blockNames, context->blockArguments, name ? name : "",
                 argument ? argument : "") != 0) {
    return;
  }
  noteOrigin(context, &context->blockOrigins, blockCount(context) - 1, statement);
}

void conditionalJumpAt(ScriptContext* context, const char* argument, int statement);
void loadCommandAt(ScriptContext* context, const char* argument, int statement);

// An action gets the index of the statement it carries out.
using StatementAction = int (*)(ScriptContext* context, int statement, const char* name,
                                const char* argument);

int doVariable(ScriptContext* context, int, const char*, const char* argument) {
  assignVariable(context, argument);
  return StepContinue;
}

int doIfjamp(ScriptContext* context, int statement, const char*, const char* argument) {
  conditionalJumpAt(context, argument, statement);
  return StepContinue;
}

int doJamp(ScriptContext* context, int statement, const char*, const char* argument) {
  if (jumpToLabel(context, argument) != 0 && findingsTold(context)) {
    reportUndefinedLabel(context, placeOf(context, statement), argument);
  }
  return StepContinue;
}

int doGather(ScriptContext* context, int statement, const char* name, const char* argument) {
  appendBlockEntry(context, name, argument, statement);
  return StepContinue;
}

int doText(ScriptContext* context, int statement, const char*, const char* argument) {
  appendBlockEntry(context, "*t", argument, statement);
  expandText(context, context->message, argument);
  context->messageKind = MessageSentence;
  return StepStop;
}

int doMix(ScriptContext* context, int statement, const char*, const char*) {
  appendBlockEntry(context, "mix", "", statement);
  return StepStop;
}

int doLoad(ScriptContext* context, int statement, const char*, const char* argument) {
  loadCommandAt(context, argument, statement);
  return StepContinue;
}

int doReset(ScriptContext* context, int, const char*, const char*) {
  resetScript(context);
  return StepContinue;
}

int doTextbox(ScriptContext* context, int statement, const char*, const char* argument) {
  appendBlockEntry(context, "textbox", "", statement);
  textboxCommand(context, argument);
  return StepContinue;
}

int doChapter(ScriptContext* context, int, const char*, const char* argument) {
  expandText(context, context->chapterName, argument);
  return StepContinue;
}

int doSelectStart(ScriptContext* context, int statement, const char*, const char*) {
  appendBlockEntry(context, "*ss", "", statement);
  context->messageKind = MessageSelect;
  readChoices(context);
  return StepStop;
}

int doSelectEnd(ScriptContext*, int, const char*, const char*) { return StepEnd; }

// Indexed by command code; code 16 is unused.
const StatementAction statementActions[] = {
    doVariable, doIfjamp, doJamp,    doGather,      doGather, doGather,
    doText,     doMix,    doGather,  doLoad,        doReset,  doTextbox,
    doGather,   doGather, doChapter, doSelectStart, nullptr,  doSelectEnd,
};
constexpr int kActionCount = sizeof statementActions / sizeof statementActions[0];

// A statement whose name is no command does nothing; "label" is a name the lexer gives the
// definitions of labels, which are no command either.
void reportUnknownCommand(const ScriptContext* context, int statement, const char* name) {
  if (definesLabel(name) || !findingsTold(context)) return;
  char message[kNameLimit + 32];
  std::snprintf(message, sizeof message, "unknown command \"%.127s\"", name);
  report(placeOf(context, statement), DiagUnknownCommand, message);
}

void conditionalJumpAt(ScriptContext* context, const char* argument, int statement) {
  ArgumentSplit parts = splitIfjampArgument(argument);
  int conditionLength = parts.headLength < kNameLimit ? parts.headLength : kNameLimit;
  char label[kNameLimit + 1];
  copyPiece(label, parts.rest ? parts.rest : "", parts.rest ? std::strlen(parts.rest) : 0);
  if (conditionHolds(context, argument, conditionLength) && jumpToLabel(context, label) != 0 &&
      findingsTold(context)) {
    reportUndefinedLabel(context, placeOf(context, statement), label);
  }
}

// Loads a scenario file for "load" or "reset", counted toward the bounds of the advance under
// way: one load, and the statements read, since reading a statement costs about what
// executing one does and a file may hold a million of them.
int loadCounted(ScriptContext* context, const char* name) {
  int result = loadScenarioFile(context, name);
  AdvanceAllowance& allowance = context->allowance;
  if (!allowance.active) return result;
  --allowance.loads;
  int read = result == 0 ? statementCount(context) : 0;
  allowance.statements = read < allowance.statements ? allowance.statements - read : 0;
  return result;
}

void reportUnopenedFile(ScriptContext* context, const Place& place, const char* name) {
  char message[kNameLimit + 64];
  if (archiveFindEntry(context->archive, name) < 0) {
    std::snprintf(message, sizeof message, "file \"%.127s\" is missing from %s", name,
                  kScenarioArchiveName);
  } else {
    std::snprintf(message, sizeof message, "file \"%.127s\" in %s cannot be read", name,
                  kScenarioArchiveName);
  }
  report(place, DiagMissingScenario, message);
}

void loadCommandAt(ScriptContext* context, const char* argument, int statement) {
  PtrVector* values = createPtrVector(destroyValue);
  if (!values) return;
  splitLiteralArguments(context, values, argument);
  static const int oneName[] = {ValueString};
  static const int nameAndLabel[] = {ValueString, ValueString};
  auto text = [values](int i) {
    return textBufferData(static_cast<const ScriptValue*>(ptrVectorGet(values, i))->text);
  };
  bool withLabel = argumentsMatch(values, 2, nameAndLabel);
  if (withLabel || argumentsMatch(values, 1, oneName)) {
    // Taken before the file changes: the place is the "load" statement's own.
    bool told = findingsTold(context);
    Place place = told ? placeOf(context, statement) : Place{"", 0, 0};
    if (loadCounted(context, text(0)) == 1) {
      if (told) reportUnopenedFile(context, place, text(0));
    } else if (withLabel && jumpToLabel(context, text(1)) != 0 && told) {
      reportUndefinedLabel(context, place, text(1));
    }
  }
  destroyPtrVector(values);
}

// Whether the advance may start another statement: no bound is reached, and there is enough
// left to scan for a whole evaluation, so that a single expression is never cut short.
bool mayGoOn(const ScriptContext* context) {
  const AdvanceAllowance& allowance = context->allowance;
  return allowance.statements > 0 && allowance.loads > 0 && allowance.fileBytes > 0 &&
         allowance.scan >= kEvaluationScanLimit && blockCount(context) < kAdvanceBlockLimit;
}

// Executes statements with the bounds anew until one stops or a bound is reached; first, when
// asked, what a "reset" statement does, within the same bounds.
void runStatements(ScriptContext* context, bool resetFirst = false) {
  context->allowance = AdvanceAllowance{true,
                                        kAdvanceStatementLimit,
                                        kAdvanceLoadLimit,
                                        kAdvanceScanLimit,
                                        kAdvanceFileByteLimit,
                                        startupLogOn(),
                                        false};
  if (resetFirst) resetScript(context);
  int result = StepContinue;
  while (result == StepContinue && mayGoOn(context)) {
    --context->allowance.statements;
    result = step(context);
  }
  context->allowance.active = false;
  context->allowance.cut = result == StepContinue;
}

// Marks in kept the entries no later entry replaces; false when one of the entries is of a
// kind that does not simply set one thing (it is then not known what may be dropped) or
// memory is short. A layer is known by its name: one name is one layer.
bool markKept(const ScriptContext* context, int count, unsigned char* kept) {
  Dictionary* seenLayers = createDictionary(64, 64);
  if (!seenLayers) return false;
  bool seenCodes[CommandSelectEnd + 1] = {};
  bool known = true;
  for (int i = count - 1; i >= 0 && known; --i) {
    int code = blockCommandCode(context, i);
    if (!entrySetsOneThing(code)) {
      known = false;
    } else if (code != CommandLayer) {
      kept[i] = !seenCodes[code];
      seenCodes[code] = true;
    } else {
      DictionaryEntry* entry = dictionaryFind(seenLayers, blockCommandName(context, i), false);
      if (!entry) known = false;
      if (entry) kept[i] = entryNumber(entry) == 0;
      if (entry) setEntryNumber(entry, 1);
    }
  }
  destroyDictionary(seenLayers);
  return known;
}

// Drops the entries of the block that later ones replace; false, with the block as it was,
// when that cannot be done.
bool compactBlock(ScriptContext* context) {
  int count = blockCount(context);
  auto* kept = static_cast<unsigned char*>(engineCalloc(count > 0 ? count : 1, 1));
  StringList* names = createStringList();
  StringList* arguments = createStringList();
  bool done = kept && names && arguments && markKept(context, count, kept);
  for (int i = 0; i < count && done; ++i) {
    if (kept[i]) {
      done = appendPair(names, arguments, blockCommandName(context, i),
                        blockArgument(context, i)) == 0;
    }
  }
  if (done) {
    // The origins move with their entries; those lost to short memory stay lost.
    OriginList& origins = context->blockOrigins;
    int known = 0;
    for (int i = 0; i < count && i < origins.count; ++i) {
      if (kept[i]) origins.origins[known++] = origins.origins[i];
    }
    origins.count = known;
    std::swap(names, context->blockNames);
    std::swap(arguments, context->blockArguments);
  }
  destroyStringList(names);
  destroyStringList(arguments);
  engineFree(kept);
  return done;
}

// The text cut at the first separator.
ArgumentSplit splitAt(const char* text, char separator) {
  const char* found = std::strchr(text, separator);
  size_t head = found ? static_cast<size_t>(found - text) : std::strlen(text);
  return ArgumentSplit{static_cast<int>(head), found ? found + 1 : nullptr};
}

}  // namespace

ArgumentSplit splitIfjampArgument(const char* argument) { return splitAt(argument, ','); }

ArgumentSplit splitChoiceText(const char* text) { return splitAt(text, ':'); }

int advance(ScriptContext* context) {
  if (!context) return 0;
  stringListClear(context->blockNames);
  stringListClear(context->blockArguments);
  forgetOrigins(context);
  runStatements(context);
  return 0;
}

int restartScript(ScriptContext* context) {
  if (!context) return 0;
  stringListClear(context->blockNames);
  stringListClear(context->blockArguments);
  forgetOrigins(context);
  runStatements(context, true);
  return 0;
}

int compactCommandBlock(ScriptContext* context) { return context && compactBlock(context) ? 0 : 1; }

int advanceOn(ScriptContext* context) {
  if (!context || !context->allowance.cut) return 1;
  if (!compactBlock(context) || blockCount(context) >= kAdvanceBlockLimit) return 1;
  runStatements(context);
  return 0;
}

bool blockCutShort(const ScriptContext* context) { return context && context->allowance.cut; }

int step(ScriptContext* context) {
  if (context->position < 0 || context->position >= statementCount(context)) return StepEnd;
  int index = context->position++;
  const char* name = stringListGet(context->statementNames, index);
  const char* argument = stringListGet(context->statementArguments, index);
  DictionaryEntry* entry = dictionaryFind(context->commands, name, true);
  if (!entry) {
    reportUnknownCommand(context, index, name);
    return StepContinue;
  }
  int code = entryNumber(entry);
  if (code < 0 || code >= kActionCount || !statementActions[code]) return StepContinue;
  rememberArgument(context, code, entry, argument);
  return statementActions[code](context, index, name, argument);
}

bool entrySetsOneThing(int code) {
  switch (code) {
    case CommandLayer:
    case CommandMusic:
    case CommandSound:
    case CommandText:
    case CommandMask:
    case CommandTextbox:
    case CommandTitle:
    case CommandTrans:
      return true;
    default:
      return false;
  }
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
  // The block is no longer (only) what an advance gathered; "reset" appends this way too,
  // but its advance decides afterwards whether it was cut.
  context->allowance.cut = false;
  appendBlockEntry(context, name, argument, -1);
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
  const char* label = stringListGet(context->choiceLabels, i);
  if (jumpToLabel(context, label) == 0) return 0;
  Place place = {"", 0, 0};
  const char* file = nullptr;
  if (choiceLocation(context, i, &file, &place.line, &place.column) == 0) {
    std::snprintf(place.file, sizeof place.file, "%s", file);
  }
  reportUndefinedLabel(context, place, label);
  return 1;
}

int jumpToLabel(ScriptContext* context, const char* label) {
  int statement = labelStatement(context, label);
  if (statement < 0) return 1;
  context->position = statement;
  return 0;
}

TextBoxRect copyTextBoxRect(const ScriptContext* context) { return context->textBoxRect; }

int isOn(const char* text) { return text && std::strcmp(text, "on") == 0 ? 0 : 1; }

bool switchedOn(const char* text) { return isOn(text) == 0; }

void readChoices(ScriptContext* context) {
  stringListClear(context->choiceLabels);
  stringListClear(context->choiceTexts);
  context->choiceOrigins.count = 0;
  while (context->position >= 0 && context->position < statementCount(context)) {
    int index = context->position++;
    const char* label = stringListGet(context->statementNames, index);
    const char* text = stringListGet(context->statementArguments, index);
    ArgumentSplit parts = splitChoiceText(text);
    if (parts.rest) {
      if (!conditionHolds(context, text, parts.headLength)) continue;
      text = parts.rest;
    }
    if (commandCode(context, label) == CommandSelectEnd) break;
    if (appendPair(context->choiceLabels, context->choiceTexts, label, text) == 0) {
      noteOrigin(context, &context->choiceOrigins, choiceCount(context) - 1, index);
    }
  }
}

void assignVariable(ScriptContext* context, const char* argument) {
  const char* op = argument;
  while (*op && !isOperatorCharacter(*op)) ++op;
  if (!*op || op == argument || op - argument > kNameLimit || op[1] == '\0') return;
  char name[kNameLimit + 1];
  copyPiece(name, argument, static_cast<size_t>(op - argument));
  DictionaryEntry* entry = dictionaryFind(context->variables, name, true);
  if (!entry) return;
  // The evaluator never changes the variables, so the entry stays where it is.
  ScriptValue value{ValueInvalid, 0, nullptr};
  evaluate(context, op + 1, &value);
  destroyTextBuffer(value.text);
  if (value.kind != ValueInteger) return;
  // Adding and subtracting wrap like the evaluator's arithmetic.
  unsigned current = static_cast<unsigned>(entryNumber(entry));
  unsigned operand = static_cast<unsigned>(value.number);
  if (*op == '=') setEntryNumber(entry, value.number);
  if (*op == '+') setEntryNumber(entry, static_cast<int>(current + operand));
  if (*op == '-') setEntryNumber(entry, static_cast<int>(current - operand));
}

void conditionalJump(ScriptContext* context, const char* argument) {
  conditionalJumpAt(context, argument, -1);
}

void loadCommand(ScriptContext* context, const char* argument) {
  loadCommandAt(context, argument, -1);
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
  context->choiceOrigins.count = 0;
  textBufferClear(context->scratch);
  textBufferClear(context->message);
  textBufferClear(context->chapterName);
  context->messageKind = MessageNone;
  loadCounted(context, "start");
  const LayerDefinitions* layers = context->layerDefinitions;
  for (int i = 0; i < layerCount(layers); ++i)
    appendBlockCommand(context, layerName(layers, i), "");
  appendBlockCommand(context, "music", "");
  appendBlockCommand(context, "sound", "");
}
