// Runs the scenario from stop to stop. Statements that change only the script's own state
// take effect at once; those that change what is seen or heard are gathered into the command
// block for the scenario task.
#pragma once

struct ScriptContext;
struct TextBoxRect;

// The bounds of one advance, so that a circle of jumps without a stop cannot keep the program
// from responding: together they end the costliest advance within about 100 ms.
constexpr int kAdvanceStatementLimit = 1000000;  // statements executed, or read by loading
constexpr int kAdvanceBlockLimit = 10000;        // command block entries gathered
constexpr int kAdvanceLoadLimit = 100;           // scenario files loaded ("load", "reset")
// Characters the evaluator and text expansion scan, summed over the advance. No statement
// starts with less than one evaluation's own budget left, so an expression is never cut
// short by the sum unless one statement evaluates several (a message's placeholders, the
// conditions of a choice block).
constexpr long kAdvanceScanLimit = 1L << 22;
// Bytes of scenario files read by "load" and "reset", summed over the advance: one file may
// hold 64 MiB, and a hundred loads of such a file must not make one advance of minutes.
constexpr long kAdvanceFileByteLimit = 64L << 20;

enum StepResult { StepContinue = 0, StepStop = 1, StepEnd = 2 };

// An argument cut at its first separator.
struct ArgumentSplit {
  int headLength;    // the bytes before the separator; all of them when there is none
  const char* rest;  // what follows the separator; null when there is none
};

// An "ifjamp" argument: the condition runs up to the first comma and the label follows it; an
// argument without a comma is all condition, and its label is empty.
ArgumentSplit splitIfjampArgument(const char* argument);
// The text of a choice line: a condition runs up to the first colon and the choice's text
// follows it; a text without a colon has no condition (rest null) and is shown whole.
ArgumentSplit splitChoiceText(const char* text);

// Empties the command block and executes statements until one stops; always 0. An advance
// that reaches one of its bounds returns as if it had stopped before the next statement
// (blockCutShort then says so): the block holds what was gathered so far, and advanceOn goes
// on from there.
int advance(ScriptContext* context);
// Begins the scenario again from the first statement of "start", as a "reset" statement does
// (the locals and the status texts cleared, the globals kept, the block clearing every layer,
// the music and the sound), and executes statements until one stops, as advance does; always 0.
int restartScript(ScriptContext* context);
// Goes on with an advance that returned at one of its bounds, with the bounds anew, keeping
// what its block gathered: each entry that a later one replaces (the same layer, the music,
// the sound, the mask, the caption, the translucency, the rectangle) is dropped first, so the
// block stays small however long the loop, and carrying it out at the stop shows what entry
// by entry would have shown. 0 when it went on (it may be cut short again); 1 when the last
// advance was not cut short, or its block cannot be made small enough to go on (a game of
// thousands of layers, or no memory), and then nothing changes.
int advanceOn(ScriptContext* context);
// Drops each entry of the command block that a later one replaces, keeping the order of the
// rest; 0 when done, 1 (and the block as it was) when an entry sets no single thing or memory
// is short. The local-save loader bounds its block with it as an advance does.
int compactCommandBlock(ScriptContext* context);
// Executes the statement at position and moves on. A position outside the statements (also a
// negative one from a damaged save) is the end.
int step(ScriptContext* context);
// True when the last advance returned at one of its bounds, not at a stop, and its command
// block is still the one it gathered.
bool blockCutShort(const ScriptContext* context);
// Whether an entry of this command code sets one thing for good, whatever entries before it
// set: a layer's picture, the music, the sound, the message, the mask, the message box's
// rectangle, the caption, the translucency. A later entry of the same thing replaces it.
bool entrySetsOneThing(int code);
int blockCount(const ScriptContext* context);
// The command code of entry i's name, or -1 when the name is not a command or i is out of range.
int blockCommandCode(const ScriptContext* context, int i);
const char* blockCommandName(const ScriptContext* context, int i);  // null when out of range
const char* blockArgument(const ScriptContext* context, int i);     // null when out of range
int appendBlockCommand(ScriptContext* context, const char* name, const char* argument);
const char* messageText(const ScriptContext* context);
int choiceCount(const ScriptContext* context);
const char* choiceText(const ScriptContext* context, int i);  // null when out of range
// Jumps to the label of choice i; 1 when that label is not defined (or i is no choice), else 0.
int selectChoice(ScriptContext* context, int i);
// 0 with position at the label's statement; 1 when the label is not defined (nothing changes).
int jumpToLabel(ScriptContext* context, const char* label);
TextBoxRect copyTextBoxRect(const ScriptContext* context);
// 0 when the text is exactly "on", else 1.
int isOn(const char* text);
// True when the text is exactly "on": isOn as a command that switches something reads it.
bool switchedOn(const char* text);

// The statement actions, also reachable for tests.
void readChoices(ScriptContext* context);
void assignVariable(ScriptContext* context, const char* argument);
void conditionalJump(ScriptContext* context, const char* argument);
void loadCommand(ScriptContext* context, const char* argument);
void textboxCommand(ScriptContext* context, const char* argument);
void resetScript(ScriptContext* context);
