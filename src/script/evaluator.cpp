// The evaluator works on the text itself. It tries, in order, to read the text as a quoted
// string, a decimal number, a declared variable, a call of "rand", and finally an operator
// expression: after stripping enclosing parentheses it scans operands and operators, picks the
// loosest-binding operator (the last of its class, so a class associates to the left), and
// evaluates the two sides recursively. Operands are handled as spans of the original text and
// the arguments of a call as values on the stack, so integer arithmetic and calls allocate
// nothing.
//
// Two bounds keep hostile text harmless: the recursion depth is capped, so deeply nested
// parentheses cannot exhaust the stack, and every scanned character is charged to a work
// budget, so a text that makes the readings repeat one another (a failed "rand" call is read
// again as an operand) cannot take exponential time. Real scenario expressions stay far below
// both limits. Within an advance the characters scanned are also summed over all its
// evaluations, and an evaluation gets no more than the advance has left.
#include "script/evaluator.h"

#include <climits>
#include <cstring>

#include "core/engine_alloc.h"
#include "core/engine_random.h"
#include "core/number_text.h"
#include "script/containers.h"
#include "script/script_context.h"
#include "script/text_buffer.h"

namespace {

constexpr int kDepthLimit = 1000;
constexpr long kWorkBudget = kEvaluationScanLimit;  // characters per top-level evaluation
constexpr int kPieceLimit = 127;

struct Evaluation {
  const ScriptContext* context;
  long work;  // characters left to scan; below 0 the whole evaluation is invalid
  int depth;
  long granted;  // the work it began with
};

// A top-level evaluation may scan its own budget, or less when the advance under way has less
// left; what it scanned is then charged to the advance.
Evaluation beginEvaluation(const ScriptContext* context) {
  long work = scanAllowance(context, kWorkBudget);
  return Evaluation{context, work, 0, work};
}

// Beginning an evaluation costs about what scanning this many characters does.
constexpr long kEvaluationCharge = 16;

void endEvaluation(const Evaluation& evaluation) {
  long left = evaluation.work > 0 ? evaluation.work : 0;
  chargeScan(evaluation.context, evaluation.granted - left + kEvaluationCharge);
}

bool spend(Evaluation* evaluation, long characters) {
  evaluation->work -= characters;
  return evaluation->work >= 0;
}

void resetValue(ScriptValue* value) {
  value->kind = ValueInvalid;
  value->number = 0;
}

int setInteger(ScriptValue* value, int number) {
  value->kind = ValueInteger;
  value->number = number;
  return 0;
}

// A value made on the stack starts without a text buffer; a string result makes one.
bool setString(ScriptValue* value, const char* text, int length) {
  if (!value->text) value->text = createTextBuffer();
  if (!value->text || textBufferSetN(value->text, text, length) != 0) {
    resetValue(value);
    return false;
  }
  value->kind = ValueString;
  return true;
}

bool bothIntegers(const ScriptValue* left, const ScriptValue* right) {
  return left->kind == ValueInteger && right->kind == ValueInteger;
}

// Arithmetic wraps like 32-bit two's complement; it is done in unsigned to stay defined.
int wrap(unsigned value) { return static_cast<int>(value); }

int applyAdd(const ScriptValue* l, const ScriptValue* r, ScriptValue* out) {
  if (!bothIntegers(l, r)) return 1;
  return setInteger(out, wrap(static_cast<unsigned>(l->number) + static_cast<unsigned>(r->number)));
}

int applySubtract(const ScriptValue* l, const ScriptValue* r, ScriptValue* out) {
  if (!bothIntegers(l, r)) return 1;
  return setInteger(out, wrap(static_cast<unsigned>(l->number) - static_cast<unsigned>(r->number)));
}

int applyMultiply(const ScriptValue* l, const ScriptValue* r, ScriptValue* out) {
  if (!bothIntegers(l, r)) return 1;
  return setInteger(out, wrap(static_cast<unsigned>(l->number) * static_cast<unsigned>(r->number)));
}

// The one quotient that overflows, INT_MIN / -1, wraps back to INT_MIN instead of trapping.
int applyDivide(const ScriptValue* l, const ScriptValue* r, ScriptValue* out) {
  if (!bothIntegers(l, r) || r->number == 0) return 1;
  if (r->number == -1) return setInteger(out, wrap(0u - static_cast<unsigned>(l->number)));
  return setInteger(out, l->number / r->number);
}

int applyRemainder(const ScriptValue* l, const ScriptValue* r, ScriptValue* out) {
  if (!bothIntegers(l, r) || r->number == 0) return 1;
  return setInteger(out, r->number == -1 ? 0 : l->number % r->number);
}

int applyLess(const ScriptValue* l, const ScriptValue* r, ScriptValue* out) {
  return bothIntegers(l, r) ? setInteger(out, l->number < r->number) : 1;
}

int applyGreater(const ScriptValue* l, const ScriptValue* r, ScriptValue* out) {
  return bothIntegers(l, r) ? setInteger(out, l->number > r->number) : 1;
}

int applyEqual(const ScriptValue* l, const ScriptValue* r, ScriptValue* out) {
  return bothIntegers(l, r) ? setInteger(out, l->number == r->number) : 1;
}

int applyNotEqual(const ScriptValue* l, const ScriptValue* r, ScriptValue* out) {
  return bothIntegers(l, r) ? setInteger(out, l->number != r->number) : 1;
}

int applyLessEqual(const ScriptValue* l, const ScriptValue* r, ScriptValue* out) {
  return bothIntegers(l, r) ? setInteger(out, l->number <= r->number) : 1;
}

int applyGreaterEqual(const ScriptValue* l, const ScriptValue* r, ScriptValue* out) {
  return bothIntegers(l, r) ? setInteger(out, l->number >= r->number) : 1;
}

int applyOr(const ScriptValue* l, const ScriptValue* r, ScriptValue* out) {
  return bothIntegers(l, r) ? setInteger(out, l->number != 0 || r->number != 0) : 1;
}

int applyAnd(const ScriptValue* l, const ScriptValue* r, ScriptValue* out) {
  return bothIntegers(l, r) ? setInteger(out, l->number != 0 && r->number != 0) : 1;
}

// Row order matters: "<" comes before "<=", and a symbol matches only when no further
// operator character follows it, so "<=" is never taken for "<".
const OperatorInfo operatorTable[] = {
    {0, "+", 1, applyAdd},        {0, "-", 1, applySubtract},      {1, "*", 1, applyMultiply},
    {1, "/", 1, applyDivide},     {1, "%", 1, applyRemainder},     {2, "<", 1, applyLess},
    {2, ">", 1, applyGreater},    {3, "=", 1, applyEqual},         {3, "!=", 2, applyNotEqual},
    {2, "<=", 2, applyLessEqual}, {2, ">=", 2, applyGreaterEqual}, {5, "||", 2, applyOr},
    {4, "&&", 2, applyAnd},
};

// Where the pieces of an argument list go: pushed onto a vector as values of their own, or,
// for a call reading, only counted, with the kind and number of the first valid one kept, so
// that reading a call allocates nothing.
struct Pieces {
  PtrVector* values;  // null for a call reading
  bool keepLiterals;  // a piece without a string value is pushed as its literal text
  int count;          // valid pieces
  int firstKind;
  int firstNumber;
};

void evaluateIn(Evaluation* evaluation, const char* text, int length, ScriptValue* value);
void splitIn(Evaluation* evaluation, Pieces* pieces, const char* text, int length, int depth);

bool readString(const char* text, int length, ScriptValue* value) {
  if (length <= 2 || text[0] != '"' || text[length - 1] != '"') return false;
  setString(value, text + 1, length - 2);
  return true;
}

// The whole text must be one decimal integer in the manner of strtol: blanks, a sign, digits,
// nothing after them. Values beyond 32 bits saturate; the empty text is 0.
bool readNumber(const char* text, int length, ScriptValue* value) {
  constexpr NumberRule kOperandRule = {NumberWholeText, NumberClamp, INT_MIN, INT_MAX};
  if (length == 0) return setInteger(value, 0) == 0;
  long long number = 0;
  if (readDecimal(text, static_cast<size_t>(length), kOperandRule, &number) != NumberRead) {
    return false;
  }
  setInteger(value, static_cast<int>(number));
  return true;
}

// Kept out of line so that its key buffer is not part of every recursive frame.
[[gnu::noinline]] bool readVariable(const Evaluation* evaluation, const char* text, int length,
                                    ScriptValue* value) {
  if (!evaluation->context || !evaluation->context->variables) return false;
  char local[256];
  char* key = length < static_cast<int>(sizeof local)
                  ? local
                  : static_cast<char*>(engineMalloc(static_cast<size_t>(length) + 1));
  if (!key) return false;
  std::memcpy(key, text, static_cast<size_t>(length));
  key[length] = '\0';
  DictionaryEntry* entry = dictionaryFind(evaluation->context->variables, key, true);
  if (key != local) engineFree(key);
  if (!entry) return false;
  setInteger(value, entryNumber(entry));
  return true;
}

// Every call-shaped text has its argument list evaluated, whatever its name, so that the
// draws of "rand" inside it are taken as often as the readings ask ("10*(rand(6)+1)" draws
// twice: once for the argument list of "10*", once for the operand); only "rand" then
// applies.
bool readCall(Evaluation* evaluation, const char* text, int length, ScriptValue* value) {
  const void* open = std::memchr(text, '(', static_cast<size_t>(length));
  if (!open || open == text) return false;
  bool isRand = static_cast<const char*>(open) - text == 4 && std::memcmp(text, "rand", 4) == 0;
  resetValue(value);
  Pieces arguments{nullptr, false, 0, ValueInvalid, 0};
  splitIn(evaluation, &arguments, text, length, 1);
  if (!isRand || arguments.count != 1 || arguments.firstKind != ValueInteger) return false;
  int limit = arguments.firstNumber;
  if (limit < 0) return false;
  // "rand(0)" is a call like any other: it takes its draw and ends the reading, but its
  // range is empty, so the value stays invalid instead of dividing by zero.
  int drawn = engineRandom();
  if (limit > 0) setInteger(value, drawn / (kEngineRandomMax / limit + 1));
  return true;
}

// The number of parenthesis pairs that enclose the whole text: a pair counts while the
// balance, counted from its opening character on, first returns to zero at its partner.
int enclosingPairs(Evaluation* evaluation, const char* text, int length) {
  int pairs = 0;
  while (length - 2 * pairs >= 2) {
    int last = length - pairs - 1;
    int balance = 0;
    int i = pairs;
    for (; i < length; ++i) {
      balance += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
      if (balance == 0 && i != last) break;
    }
    if (!spend(evaluation, i - pairs + 1) || i < length) break;
    ++pairs;
  }
  return pairs;
}

// End of the operand that starts at from, or -1 when it leaves a parenthesis open.
int operandEnd(const char* text, int from, int length) {
  int level = 0;
  int i = from;
  for (; i < length; ++i) {
    char c = text[i];
    if (c == '(') {
      ++level;
    } else if (c == ')') {
      if (level == 0) break;
      --level;
    } else if (level == 0 && isOperatorCharacter(c)) {
      break;
    }
  }
  return level > 0 ? -1 : i;
}

const OperatorInfo* matchOperator(const char* text, int remaining) {
  for (const OperatorInfo& row : operatorTable) {
    if (row.symbolLength > remaining) continue;
    if (std::memcmp(text, row.symbol, static_cast<size_t>(row.symbolLength)) != 0) continue;
    if (row.symbolLength < remaining && isOperatorCharacter(text[row.symbolLength])) continue;
    return &row;
  }
  return nullptr;
}

// Finds the operator to split at; false when the operands and operators do not alternate.
bool findSplit(const char* text, int length, const OperatorInfo** chosen, int* at) {
  *chosen = nullptr;
  int position = 0;
  while (position < length) {
    int end = operandEnd(text, position, length);
    if (end <= position) return false;
    position = end;
    if (position == length) break;
    const OperatorInfo* row = matchOperator(text + position, length - position);
    if (!row) return false;
    if (!*chosen || row->precedence <= (*chosen)->precedence) {
      *chosen = row;
      *at = position;
    }
    position += row->symbolLength;
  }
  return *chosen != nullptr;
}

bool readOperatorExpression(Evaluation* evaluation, const char* text, int length,
                            ScriptValue* value) {
  int pairs = enclosingPairs(evaluation, text, length);
  const char* inner = text + pairs;
  int innerLength = length - 2 * pairs;
  const OperatorInfo* chosen = nullptr;
  int at = 0;
  if (!spend(evaluation, innerLength) || !findSplit(inner, innerLength, &chosen, &at)) {
    return false;
  }
  ScriptValue left{ValueInvalid, 0, nullptr};
  ScriptValue right{ValueInvalid, 0, nullptr};
  int rightStart = at + chosen->symbolLength;
  evaluateIn(evaluation, inner, at, &left);
  evaluateIn(evaluation, inner + rightStart, innerLength - rightStart, &right);
  bool applied = left.kind != ValueInvalid && right.kind != ValueInvalid &&
                 chosen->apply(&left, &right, value) == 0;
  destroyTextBuffer(left.text);
  destroyTextBuffer(right.text);
  return applied;
}

void evaluateIn(Evaluation* evaluation, const char* text, int length, ScriptValue* value) {
  resetValue(value);
  if (!spend(evaluation, length + 1L) || evaluation->depth >= kDepthLimit) return;
  ++evaluation->depth;
  bool read = readString(text, length, value) || readNumber(text, length, value) ||
              readVariable(evaluation, text, length, value) ||
              readCall(evaluation, text, length, value) ||
              readOperatorExpression(evaluation, text, length, value);
  --evaluation->depth;
  if (!read || evaluation->work < 0) resetValue(value);
}

// A call reading keeps only what it needs of a piece, in a value on the stack.
void countPiece(Evaluation* evaluation, Pieces* pieces, const char* text, int length) {
  ScriptValue value{ValueInvalid, 0, nullptr};
  evaluateIn(evaluation, text, length, &value);
  if (value.kind != ValueInvalid && pieces->count++ == 0) {
    pieces->firstKind = value.kind;
    pieces->firstNumber = value.number;
  }
  destroyTextBuffer(value.text);
}

void pushPiece(Evaluation* evaluation, Pieces* pieces, const char* text, int length) {
  if (length > kPieceLimit) length = kPieceLimit;
  if (!pieces->values) {
    countPiece(evaluation, pieces, text, length);
    return;
  }
  ScriptValue* value = createValue();
  if (!value) return;
  evaluateIn(evaluation, text, length, value);
  if (pieces->keepLiterals && value->kind != ValueString) setString(value, text, length);
  if (value->kind == ValueInvalid || !ptrVectorPush(pieces->values, value)) {
    destroyValue(value);
    return;
  }
  ++pieces->count;
}

void splitIn(Evaluation* evaluation, Pieces* pieces, const char* text, int length, int depth) {
  int i = 0;
  if (depth == 1) {
    const void* open = std::memchr(text, '(', static_cast<size_t>(length));
    if (!open) return;
    i = static_cast<int>(static_cast<const char*>(open) - text) + 1;
  }
  spend(evaluation, length - i);
  int start = i;
  int level = 0;
  for (; i < length; ++i) {
    char c = text[i];
    if (c == '(') {
      ++level;
    } else if (c == ')' && level > 0) {
      --level;
    } else if (level == 0 && (c == ',' || c == ')')) {
      pushPiece(evaluation, pieces, text + start, i - start);
      start = i + 1;
    }
  }
  if (depth == 0) pushPiece(evaluation, pieces, text + start, length - start);
}

// The length of a whole text as the evaluator takes it.
int textLength(const char* text) {
  size_t length = std::strlen(text);
  return length > INT_MAX / 4 ? INT_MAX / 4 : static_cast<int>(length);
}

void splitTopLevel(const ScriptContext* context, PtrVector* values, const char* text, int depth,
                   bool keepLiterals) {
  if (!values || !text) return;
  Evaluation evaluation = beginEvaluation(context);
  Pieces pieces{values, keepLiterals, 0, ValueInvalid, 0};
  splitIn(&evaluation, &pieces, text, textLength(text), depth == 1 ? 1 : 0);
  endEvaluation(evaluation);
}

// The diagnosis walks the same readings as evaluateIn, in the same order, but keeps kinds
// instead of values, so that the outcome does not depend on what the variables hold.
struct Diagnosis {
  Evaluation evaluation;
  const char* whole;  // the text the offsets count from
  ExpressionDiagnosis* out;
};

int diagnoseIn(Diagnosis* diagnosis, const char* text, int length);

int fail(Diagnosis* diagnosis, int verdict, const char* text, int length) {
  ExpressionDiagnosis* out = diagnosis->out;
  if (out->verdict == VerdictInteger || out->verdict == VerdictString) {
    out->verdict = verdict;
    out->offset = static_cast<int>(text - diagnosis->whole);
    out->length = length;
  }
  return verdict;
}

// The call reading of "rand": one argument that is an integer; then anything after the
// closing parenthesis is never looked at.
bool diagnoseCall(Diagnosis* diagnosis, const char* text, int length, int* verdict) {
  if (length < 5 || std::memcmp(text, "rand(", 5) != 0) return false;
  int level = 0;
  int pieces = 0;
  int start = 5;
  int close = -1;
  for (int i = 5; i < length && close < 0; ++i) {
    char c = text[i];
    if (c == '(') {
      ++level;
    } else if (c == ')' && level > 0) {
      --level;
    } else if (level == 0 && (c == ',' || c == ')')) {
      ++pieces;
      if (c == ')') close = i;
      if (pieces == 1 && c == ')') {
        ExpressionDiagnosis saved = *diagnosis->out;
        int piece = diagnoseIn(diagnosis, text + start, i - start);
        if (piece == VerdictUnknownName || piece == VerdictMalformed) {
          *verdict = piece;  // the fault inside the argument says more than the whole call
          return true;
        }
        if (piece != VerdictInteger) {
          *diagnosis->out = saved;
          return false;
        }
      }
      start = i + 1;
    }
  }
  if (pieces != 1 || close < 0) return false;
  if (close + 1 < length) diagnosis->out->afterCall = true;
  *verdict = VerdictInteger;
  return true;
}

int diagnoseOperators(Diagnosis* diagnosis, const char* text, int length) {
  int pairs = enclosingPairs(&diagnosis->evaluation, text, length);
  const char* inner = text + pairs;
  int innerLength = length - 2 * pairs;
  const OperatorInfo* chosen = nullptr;
  int at = 0;
  if (!findSplit(inner, innerLength, &chosen, &at)) {
    // A single operand is a name the evaluator does not know; anything else is malformed.
    int end = operandEnd(inner, 0, innerLength);
    if (end == innerLength && innerLength > 0) {
      if (pairs > 0) return fail(diagnosis, VerdictLoneOperand, text, length);
      return fail(diagnosis, VerdictUnknownName, inner, innerLength);
    }
    return fail(diagnosis, VerdictMalformed, text, length);
  }
  int rightStart = at + chosen->symbolLength;
  if (at == 0 || rightStart == innerLength) diagnosis->out->emptyOperand = true;
  int left = diagnoseIn(diagnosis, inner, at);
  int right = diagnoseIn(diagnosis, inner + rightStart, innerLength - rightStart);
  if (left == VerdictString) return fail(diagnosis, VerdictStringOperand, inner, at);
  if (right == VerdictString) {
    return fail(diagnosis, VerdictStringOperand, inner + rightStart, innerLength - rightStart);
  }
  return left != VerdictInteger ? left : right;
}

int diagnoseIn(Diagnosis* diagnosis, const char* text, int length) {
  Evaluation* evaluation = &diagnosis->evaluation;
  if (!spend(evaluation, length + 1L) || evaluation->depth >= kDepthLimit) {
    return fail(diagnosis, VerdictTooComplex, diagnosis->whole,
                static_cast<int>(std::strlen(diagnosis->whole)));
  }
  ScriptValue value{ValueInvalid, 0, nullptr};
  int verdict = VerdictInteger;
  if (length > 2 && text[0] == '"' && text[length - 1] == '"') {
    verdict = VerdictString;
  } else if (readNumber(text, length, &value) || readVariable(evaluation, text, length, &value) ||
             diagnoseCall(diagnosis, text, length, &verdict)) {
    // An integer, or the verdict of the call.
  } else {
    ++evaluation->depth;
    verdict = diagnoseOperators(diagnosis, text, length);
    --evaluation->depth;
  }
  return verdict;
}

}  // namespace

void diagnoseExpression(const ScriptContext* context, const char* text, int length,
                        ExpressionDiagnosis* diagnosis) {
  if (!diagnosis) return;
  *diagnosis = ExpressionDiagnosis{VerdictInteger, 0, 0, false, false, false, false};
  if (!text) return;
  // A checker reads a scenario outside any advance: each expression has the evaluator's own
  // budget, as it does when the advance under way has enough left (advance in execution.h
  // starts no statement with less).
  Diagnosis walk{{context, kWorkBudget, 0, kWorkBudget}, text, diagnosis};
  int verdict = diagnoseIn(&walk, text, length);
  if (diagnosis->verdict == VerdictInteger) diagnosis->verdict = verdict;
  int balance = 0;
  for (int i = 0; i < length; ++i) balance += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
  diagnosis->unbalanced = balance != 0;
  if (diagnosis->verdict == VerdictUnknownName) {
    for (int i = 0; i < diagnosis->length; ++i) {
      char c = text[diagnosis->offset + i];
      if (c == ' ' || c == '\t') diagnosis->blankInName = true;
    }
  }
}

bool isOperatorCharacter(char c) { return c != '\0' && std::strchr("!%&*+-/<=>|", c) != nullptr; }

ScriptValue* createValue() {
  auto* value = static_cast<ScriptValue*>(engineCalloc(1, sizeof(ScriptValue)));
  if (!value) return nullptr;
  value->text = createTextBuffer();
  if (!value->text) {
    engineFree(value);
    return nullptr;
  }
  return value;
}

void destroyValue(void* value) {
  if (!value) return;
  auto* scriptValue = static_cast<ScriptValue*>(value);
  destroyTextBuffer(scriptValue->text);
  engineFree(scriptValue);
}

void evaluate(const ScriptContext* context, const char* expression, ScriptValue* value) {
  evaluateSpan(context, expression ? expression : "", expression ? textLength(expression) : 0,
               value);
}

void evaluateSpan(const ScriptContext* context, const char* text, int length, ScriptValue* value) {
  if (!value) return;
  if (!text || length < 0) length = 0;
  Evaluation evaluation = beginEvaluation(context);
  evaluateIn(&evaluation, text ? text : "", length, value);
  if (evaluation.work < 0) resetValue(value);
  endEvaluation(evaluation);
}

void splitArguments(const ScriptContext* context, PtrVector* values, const char* text, int depth) {
  splitTopLevel(context, values, text, depth, false);
}

void splitLiteralArguments(const ScriptContext* context, PtrVector* values, const char* text) {
  splitTopLevel(context, values, text, 0, true);
}

bool argumentsMatch(const PtrVector* values, int count, const int* kinds) {
  if (!values || ptrVectorCount(values) != count) return false;
  for (int i = 0; i < count; ++i) {
    if (static_cast<const ScriptValue*>(ptrVectorGet(values, i))->kind != kinds[i]) return false;
  }
  return true;
}
