#include "script/evaluator.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "core/engine_alloc.h"
#include "core/engine_random.h"
#include "script/containers.h"
#include "script/execution.h"
#include "script/script_context.h"
#include "script/text_buffer.h"

namespace {

// A context that holds nothing but declared variables, which is all the evaluator reads.
class Variables {
 public:
  explicit Variables(const std::vector<std::pair<const char*, int>>& values) {
    context_.variables = createDictionary(100, 100);
    for (const auto& [name, value] : values) {
      setEntryNumber(dictionaryFind(context_.variables, name, false), value);
    }
  }
  ~Variables() { destroyDictionary(context_.variables); }
  const ScriptContext* context() const { return &context_; }

 private:
  ScriptContext context_{};
};

struct Result {
  int kind;
  int number;
  std::string text;
  bool operator==(const Result&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Result& r) {
  return out << "{kind " << r.kind << ", " << r.number << ", \"" << r.text << "\"}";
}

Result integer(int n) { return {ValueInteger, n, ""}; }
Result string(const char* s) { return {ValueString, 0, s}; }
const Result invalid{ValueInvalid, 0, ""};

Result evaluated(const ScriptContext* context, const std::string& expression) {
  ScriptValue* value = createValue();
  evaluate(context, expression.c_str(), value);
  Result result{value->kind, value->kind == ValueInteger ? value->number : 0,
                value->kind == ValueString ? textBufferData(value->text) : ""};
  destroyValue(value);
  return result;
}

std::vector<Result> split(const ScriptContext* context, const char* text, int depth,
                          bool literal = false) {
  PtrVector* values = createPtrVector(destroyValue);
  if (literal) {
    splitLiteralArguments(context, values, text);
  } else {
    splitArguments(context, values, text, depth);
  }
  std::vector<Result> results;
  for (int i = 0; i < ptrVectorCount(values); ++i) {
    auto* v = static_cast<ScriptValue*>(ptrVectorGet(values, i));
    results.push_back({v->kind, v->kind == ValueInteger ? v->number : 0,
                       v->kind == ValueString ? textBufferData(v->text) : ""});
  }
  destroyPtrVector(values);
  return results;
}

TEST(Evaluator, ReadsTheExpressionTable) {
  Variables vars({{"x", 0}, {"y", 0}, {"a", 1}, {"b", 2}, {"c", 5}, {"d", 3}, {"odd name!", 9}});
  const std::vector<std::pair<std::string, Result>> cases = {
      {"42", integer(42)},
      {"-7", integer(-7)},
      {"", integer(0)},
      {"\"abc\"", string("abc")},
      {"\"\"", invalid},
      {"\"a,b\"", string("a,b")},
      {"1+2*3", integer(7)},
      {"10-3-2", integer(5)},
      {"8/2*3", integer(12)},
      {"7/0", invalid},
      {"7%0", invalid},
      {"-7%3", invalid},
      {"(0-7)%3", integer(-1)},
      {"(0-7)/2", integer(-3)},
      {"1<2<3", integer(1)},
      {"1+2<4", integer(2)},
      {"a<b+1", integer(2)},
      {"(1+2)*3", integer(9)},
      {"((1+2))", integer(3)},
      {"(5)", invalid},
      {"(1+2)*(3)", invalid},
      {"3*-2", invalid},
      {"3*(0-2)", integer(-6)},
      {"1==1", invalid},
      {"1=1", integer(1)},
      {"1!=1", integer(0)},
      {"2<=2", integer(1)},
      {"2>=3", integer(0)},
      {"2>1", integer(1)},
      {"0||0", integer(0)},
      {"0||3", integer(1)},
      {"2&&0", integer(0)},
      {"x=1&&y=1", integer(1)},
      {"(a<b)&&(c<d)", integer(0)},
      {"1&2", invalid},
      {"rand(1)", integer(0)},
      {"rand(-1)", invalid},
      {"rand(0)", invalid},
      {"rand(1,2)", invalid},
      {"x", integer(0)},
      {"c", integer(5)},
      {"odd name!", integer(9)},
      {"undeclared", invalid},
      {"c = 5", invalid},  // blanks make the operands undeclared names
      {" 12", integer(12)},
      {"+12", integer(12)},
      {"12 ", invalid},
      {"1+", integer(1)},  // an empty right operand reads as 0
      {"1+2)", invalid},
      {"\"a\"+1", invalid},
      {"2147483647+1", integer(INT_MIN)},
      {"(0-2147483647)-2", integer(INT_MAX)},
      {"65536*65536", integer(0)},
      {"99999999999", integer(INT_MAX)},
      {"-99999999999", integer(INT_MIN)},
      {"-2147483648", integer(INT_MIN)},
      {"(0-2147483647-1)/(0-1)", integer(INT_MIN)},
      {"(0-2147483647-1)%(0-1)", integer(0)},
  };
  for (const auto& [expression, expected] : cases) {
    EXPECT_EQ(evaluated(vars.context(), expression), expected) << expression;
  }
}

TEST(Evaluator, RandScalesTheEngineGeneratorIntoRange) {
  Variables vars({});
  seedEngineRandom(1);  // the generator's first draw is then 16838
  EXPECT_EQ(evaluated(vars.context(), "rand(6)"), integer(16838 / (32767 / 6 + 1)));

  seedEngineRandom(2024);
  std::vector<int> plain;
  std::vector<bool> seen(7, false);
  for (int i = 0; i < 5000; ++i) {
    Result r = evaluated(vars.context(), "rand(6)");
    ASSERT_EQ(r.kind, ValueInteger);
    ASSERT_GE(r.number, 0);
    ASSERT_LE(r.number, 5);
    seen[r.number] = true;
    plain.push_back(r.number);
  }
  for (int n = 0; n < 6; ++n) EXPECT_TRUE(seen[n]) << n;

  // A text that starts with a call is that call: the "+1" is never added.
  seedEngineRandom(2024);
  for (int i = 0; i < 5000; ++i)
    ASSERT_EQ(evaluated(vars.context(), "rand(6)+1"), integer(plain[i]));

  seedEngineRandom(2024);
  for (int i = 0; i < 5000; ++i) {
    ASSERT_EQ(evaluated(vars.context(), "1+rand(6)"), integer(plain[i] + 1));
  }
}

// Every applied call takes exactly one number from the generator, "rand(0)" included; a call
// that does not apply takes none itself, but its argument list is evaluated whatever the
// name, so a "rand" inside it draws ("f(rand(6))" once, "10*(rand(6)+1)" twice: once as the
// argument list of "10*", once as the operand).
TEST(Evaluator, EachCallTakesOneDraw) {
  Variables vars({});
  const std::vector<std::pair<const char*, int>> cases = {
      {"rand(6)", 1},         {"rand(0)", 1},        {"rand(0)+rand(6)", 1},
      {"rand(-1)", 0},        {"rand(1,2)", 0},      {"1+rand(6)", 1},
      {"rand(rand(6)+1)", 2}, {"10*(rand(6)+1)", 2}, {"f(rand(6))", 1},
      {"rand(6)=rand(6)", 1}, {"(rand(6))", 0},      {"rand(2)-rand(2)+rand(2)", 1},
  };
  for (const auto& [expression, draws] : cases) {
    seedEngineRandom(99);
    std::vector<int> sequence;
    for (int i = 0; i <= draws; ++i) sequence.push_back(engineRandom());
    seedEngineRandom(99);
    evaluated(vars.context(), expression);
    EXPECT_EQ(engineRandom(), sequence[draws]) << expression;
  }
  EXPECT_EQ(evaluated(vars.context(), "rand(0)+1"), invalid);
}

TEST(Evaluator, DeepNestingIsBoundedAndStaysCorrectWhereReasonable) {
  Variables vars({});
  std::string wrapped = std::string(250, '(') + "1+1" + std::string(250, ')');
  EXPECT_EQ(evaluated(vars.context(), wrapped), integer(2));

  std::string chain = "0+0";
  for (int i = 0; i < 200; ++i) chain = "1+(" + chain + ")";
  EXPECT_EQ(evaluated(vars.context(), chain), integer(200));

  // Nested far beyond any scenario: refused instead of running out of stack.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "1+(";
  deep += "0" + std::string(100000, ')');
  EXPECT_EQ(evaluated(vars.context(), deep), invalid);
}

TEST(Evaluator, FailedCallsReadAgainAsOperandsCannotBlowUp) {
  // Each level's "rand" call has two arguments, so it does not apply and the text is read
  // again as an operator expression: without a work bound this doubles per level.
  Variables vars({});
  std::string text = "1";
  for (int i = 0; i < 60; ++i) text = "rand(" + text + ",0)+1";
  EXPECT_EQ(evaluated(vars.context(), text), invalid);
}

TEST(Evaluator, SplitsArgumentsAtTheirDepth) {
  Variables vars({{"x", 4}});
  EXPECT_EQ(split(vars.context(), "1,2,", 0), (std::vector{integer(1), integer(2), integer(0)}));
  EXPECT_EQ(split(vars.context(), "rand(6)+1", 1), (std::vector{integer(6)}));
  EXPECT_EQ(split(vars.context(), "f(x,(1+1)*2,nope)", 1), (std::vector{integer(4), integer(4)}));
  EXPECT_EQ(split(vars.context(), "\"a\",(1,2),3", 0), (std::vector{string("a"), integer(3)}));
  EXPECT_EQ(split(vars.context(), "f(1", 1), (std::vector<Result>{}));  // never closed
  // The parenthesis that closes the list ends a piece, not the splitting.
  EXPECT_EQ(split(vars.context(), "f(1)+2,3)+4", 1),
            (std::vector{integer(1), integer(2), integer(3)}));
  EXPECT_EQ(split(vars.context(), "noparen", 1), (std::vector<Result>{}));
  // A piece keeps 127 characters: here 125 zeros and the digits 1 and 2.
  std::string longPiece = std::string(125, '0') + "12345";
  EXPECT_EQ(split(vars.context(), longPiece.c_str(), 0), (std::vector{integer(12)}));
}

TEST(Evaluator, LiteralSplittingKeepsUnevaluablePiecesAsText) {
  // A piece that is no string value, be it invalid, a number or a variable's name, is its own
  // text: a command line names a file and a label as written.
  Variables vars({{"x", 4}, {"ending", 1}});
  EXPECT_EQ(split(vars.context(), "scene2,chapter-2", 0, true),
            (std::vector{string("scene2"), string("chapter-2")}));
  EXPECT_EQ(split(vars.context(), "x,\"q\",5", 0, true),
            (std::vector{string("x"), string("q"), string("5")}));
  EXPECT_EQ(split(vars.context(), "ending", 0, true), (std::vector{string("ending")}));
  EXPECT_EQ(split(vars.context(), "scene2,100", 0, true),
            (std::vector{string("scene2"), string("100")}));
  EXPECT_EQ(split(vars.context(), "scene2,", 0, true), (std::vector{string("scene2"), string("")}));
}

// Within an advance an evaluation may scan no more than the advance has left, and what it
// scans is charged to the advance; outside one only its own budget holds.
TEST(Evaluator, AnAdvanceLendsNoMoreThanItHasLeftToScan) {
  Variables vars({{"x", 4}});
  const ScriptContext* context = vars.context();
  context->allowance = AdvanceAllowance{true, 1, 1, 1000, kAdvanceFileByteLimit, false, false};
  EXPECT_EQ(evaluated(context, "x*2+1"), integer(9));
  long spent = 1000 - context->allowance.scan;
  EXPECT_GT(spent, 5);
  EXPECT_LT(spent, 100);
  context->allowance.scan = 10;
  EXPECT_EQ(evaluated(context, "x*2+1"), invalid);
  EXPECT_EQ(context->allowance.scan, 0);
  EXPECT_EQ(split(context, "1,2", 0), (std::vector<Result>{}));
  context->allowance.active = false;
  EXPECT_EQ(evaluated(context, "x*2+1"), integer(9));
  EXPECT_EQ(split(context, "1,2", 0), (std::vector{integer(1), integer(2)}));
  EXPECT_EQ(context->allowance.scan, 0);
}

TEST(Evaluator, ArgumentsMatchChecksCountAndKinds) {
  Variables vars({});
  PtrVector* values = createPtrVector(destroyValue);
  splitArguments(vars.context(), values, "1,\"a\"", 0);
  const int intString[] = {ValueInteger, ValueString};
  const int intInt[] = {ValueInteger, ValueInteger};
  EXPECT_TRUE(argumentsMatch(values, 2, intString));
  EXPECT_FALSE(argumentsMatch(values, 2, intInt));
  EXPECT_FALSE(argumentsMatch(values, 1, intString));
  destroyPtrVector(values);
}

TEST(Evaluator, ShortMemoryGivesInvalidValuesNotCrashes) {
  Variables vars({});
  // A string's growth is the one allocation an evaluation makes: it is then invalid. Integer
  // arithmetic and calls, whose arguments are values on the stack, allocate nothing and keep
  // their values.
  const std::vector<std::pair<const char*, int>> cases = {
      {"\"a text longer than eight\"", ValueInvalid},
      {"rand(1)", ValueInteger},
      {"(1+rand(1))", ValueInteger},
  };
  for (const auto& [expression, kind] : cases) {
    ScriptValue* value = createValue();
    failAllocation(1);
    evaluate(vars.context(), expression, value);
    EXPECT_EQ(value->kind, kind) << expression;
    failAllocation(0);
    evaluate(vars.context(), expression, value);
    EXPECT_NE(value->kind, ValueInvalid) << expression;
    destroyValue(value);
  }
  failAllocation(1);
  EXPECT_EQ(createValue(), nullptr);
  failAllocation(2);
  EXPECT_EQ(createValue(), nullptr);
}

}  // namespace
