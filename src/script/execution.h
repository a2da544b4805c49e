// Runs the scenario from stop to stop. Statements that change only the script's own state
// take effect at once; those that change what is seen or heard are gathered into the command
// block for the scenario task.
#pragma once

struct ScriptContext;
struct TextBoxRect;

// One advance executes at most this many statements, so a circle of jumps cannot hang.
constexpr int kAdvanceStatementLimit = 1000000;

int advance(ScriptContext* context);
int blockCount(const ScriptContext* context);
int blockCommandCode(const ScriptContext* context, int i);
const char* blockCommandName(const ScriptContext* context, int i);
const char* blockArgument(const ScriptContext* context, int i);
int appendBlockCommand(ScriptContext* context, const char* name, const char* argument);
const char* messageText(const ScriptContext* context);
int choiceCount(const ScriptContext* context);
const char* choiceText(const ScriptContext* context, int i);
int selectChoice(ScriptContext* context, int i);
int jumpToLabel(ScriptContext* context, const char* label);
TextBoxRect copyTextBoxRect(const ScriptContext* context);
// 0 when the text is exactly "on", else 1.
int isOn(const char* text);
