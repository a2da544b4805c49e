// Evaluates the scenario's small expressions directly from their text, by recursive splitting
// at the weakest-binding operator.
#pragma once

struct PtrVector;
struct ScriptContext;
struct TextBuffer;

enum ValueKind { ValueInvalid = 0, ValueInteger = 1, ValueString = 2 };

struct ScriptValue {
  int kind;
  int number;
  TextBuffer* text;
};

ScriptValue* createValue();  // null when memory is short
void destroyValue(void* value);  // a ScriptValue*; null is ignored (fits PtrVector)
void evaluate(const ScriptContext* context, const char* expression, ScriptValue* value);
// Evaluates the comma-separated arguments (depth 0: the whole text; depth 1: inside the first
// parenthesis) and pushes each valid value onto the vector, whose destroyer is destroyValue.
void splitArguments(const ScriptContext* context, PtrVector* values, const char* text,
                    int depth);
// True when the vector holds exactly count values of the given kinds in order.
bool argumentsMatch(const PtrVector* values, int count, const int* kinds);
