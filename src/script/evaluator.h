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

// One row of the evaluator's constant operator table. apply returns 0 and writes the result,
// or 1 (result untouched) when an operand is not an integer or the operation is undefined.
struct OperatorInfo {
  int precedence;  // 0 binds loosest, 5 tightest
  char symbol[3];
  int symbolLength;
  int (*apply)(const ScriptValue* left, const ScriptValue* right, ScriptValue* result);
};

// The eleven characters that separate operands: ! % & * + - / < = > |
bool isOperatorCharacter(char c);

ScriptValue* createValue();      // null when memory is short
void destroyValue(void* value);  // a ScriptValue*; null is ignored (fits PtrVector)
// The characters one evaluation (or one splitting of an argument list) may scan.
constexpr long kEvaluationScanLimit = 1L << 20;

// Sets the value's kind and number or text; never changes the context but for what the
// advance under way may still scan. An expression so deeply nested or so costly to split that
// it would exhaust the evaluator's stack or its scan budget (the smaller of its own and what
// the advance under way has left) is invalid.
void evaluate(const ScriptContext* context, const char* expression, ScriptValue* value);
// The same for the first length characters of text.
void evaluateSpan(const ScriptContext* context, const char* text, int length, ScriptValue* value);
// Evaluates the comma-separated arguments (depth 0: the whole text; depth 1: inside the first
// parenthesis) and pushes each valid value onto the vector, whose destroyer is destroyValue.
// Each piece keeps at most 127 characters.
void splitArguments(const ScriptContext* context, PtrVector* values, const char* text, int depth);
// Like splitArguments at depth 0, but a piece that does not evaluate to a string (it is
// invalid, a number or a variable's name) is pushed as a string holding its literal text, so
// that a command line names a file and a label as written, without quotes.
void splitLiteralArguments(const ScriptContext* context, PtrVector* values, const char* text);
// True when the vector holds exactly count values of the given kinds in order.
bool argumentsMatch(const PtrVector* values, int count, const int* kinds);

// What an expression is, whatever values its variables hold, for a tool that checks a
// scenario before it is played. The verdicts follow the evaluator's own readings.
enum ExpressionVerdict {
  VerdictInteger = 0,        // has an integer value (unless an operation fails on the values)
  VerdictString = 1,         // a quoted text
  VerdictUnknownName = 2,    // an operand that is no number, quoted text or declared variable
  VerdictMalformed = 3,      // operands and operators do not alternate, or a "(" stays open
  VerdictStringOperand = 4,  // a quoted text where an operator needs an integer
  VerdictTooComplex = 5,     // beyond the evaluator's depth or work bounds
  VerdictLoneOperand = 6,    // parentheses around an operand without an operator, as in "(5)"
};

struct ExpressionDiagnosis {
  int verdict;
  int offset, length;  // the part of the text the verdict is about (all of it when unsure)
  // Readings that give a value but hardly what the author meant:
  bool emptyOperand;  // an operator with nothing on one side, which reads as 0
  bool unbalanced;    // the counts of "(" and ")" differ, so some are dropped
  bool afterCall;     // text after "rand(...)", which is never evaluated
  bool blankInName;   // the unknown name holds a blank (blanks are kept in choice conditions)
};

void diagnoseExpression(const ScriptContext* context, const char* text, int length,
                        ExpressionDiagnosis* diagnosis);
