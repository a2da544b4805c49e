#include "script/execution.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/engine_random.h"
#include "script/evaluator.h"
#include "script/layer_definitions.h"
#include "script/script_context.h"
#include "script/text_buffer.h"
#include "script_fixture.h"
#include "support/diagnostic_log.h"

namespace {

const std::string kVariables = variablesXml({{"x", "local"}, {"g", "global"}});

ScriptPtr scriptWith(const std::string& start, std::map<std::string, std::string> more = {}) {
  more["start"] = start;
  if (!more.count("Variables.xml")) more["Variables.xml"] = kVariables;
  return makeScript(more);
}

TEST(Execution, AssignsDeclaredVariables) {
  ScriptPtr script = scriptWith("");
  ASSERT_TRUE(script);
  const std::vector<std::pair<const char*, int>> cases = {
      {"x+2", 7},
      {"x-2", 3},
      {"x=2", 2},
      {"x+=1", 5},  // "=1" is invalid
      {"y=1", 5},
      {"x", 5},
      {"=3", 5},
      {"x+", 5},
      {"x*2", 5},
      {"x=\"text\"", 5},
      {"x=x*x+1", 26},
      {"x=rand(1)", 0},
      {"x-(0-2147483647)", INT_MIN + 4},
      {"x=(x<9)+(g=0)", 2},
  };
  for (const auto& [argument, expected] : cases) {
    setVariable(script.get(), "x", 5);
    assignVariable(script.get(), argument);
    EXPECT_EQ(variable(script.get(), "x"), expected) << argument;
  }
  EXPECT_EQ(variable(script.get(), "y"), -999999);  // never declared by an assignment
}

TEST(Execution, IfjampJumpsOnlyOnATrueCondition) {
  ScriptPtr script = scriptWith(
      "#label top\n#ifjamp x>3,done\n@Low.\n#label done\n@High.\n"
      "#ifjamp 1,nowhere\n@Went on.\n#ifjamp x=,done\n@Empty right side.\n"
      "#ifjamp nope,done\n@Invalid is false.");
  ASSERT_TRUE(script);
  for (const auto& [x, message] :
       std::vector<std::pair<int, const char*>>{{5, "High"}, {3, "Low"}}) {
    setVariable(script.get(), "x", x);
    ASSERT_EQ(jumpToLabel(script.get(), "top"), 0);
    advance(script.get());
    EXPECT_STREQ(messageText(script.get()), message) << x;
  }
  advance(script.get());  // from "Low" on: done, then High
  EXPECT_STREQ(messageText(script.get()), "High");
  advance(script.get());
  EXPECT_STREQ(messageText(script.get()), "Went on");
  setVariable(script.get(), "x", 1);
  advance(script.get());  // x= reads as x=0, false for x = 1
  EXPECT_STREQ(messageText(script.get()), "Empty right side");
  advance(script.get());
  EXPECT_STREQ(messageText(script.get()), "Invalid is false");
}

TEST(Execution, TextboxTakesExactlyFourIntegers) {
  ScriptPtr script = scriptWith("#textbox 10,20,300,100\n@x.");
  ASSERT_TRUE(script);
  EXPECT_EQ(block(script.get()), (Pairs{{"textbox", ""}, {"*t", "x"}}));
  TextBoxRect rect = copyTextBoxRect(script.get());
  EXPECT_EQ(std::vector({rect.x, rect.y, rect.width, rect.height}),
            std::vector({10, 20, 300, 100}));
  for (const char* argument : {"10,20,300", "1,2,3,4,", "1,2,3,\"4\"", ""}) {
    script->textBoxRect = TextBoxRect{7, 7, 7, 7};
    textboxCommand(script.get(), argument);
    rect = copyTextBoxRect(script.get());
    EXPECT_EQ(std::vector({rect.x, rect.y, rect.width, rect.height}), std::vector({0, 0, 0, 0}))
        << argument;
  }
}

TEST(Execution, GathersCommandsAndRemembersTheirArguments) {
  ScriptPtr script = scriptWith(
      "#label s\n#foo bar\n#bg room.png\n#mask on\n#title T\n#trans off\n#sound s1\n"
      "#music m1\n@Score $x$, %chapter%.\n#chapter One\n#chapter %chapter%Two\n#mix\n@After.");
  ASSERT_TRUE(script);
  EXPECT_EQ(block(script.get()), (Pairs{{"bg", "room.png"},
                                        {"mask", "on"},
                                        {"title", "T"},
                                        {"trans", "off"},
                                        {"sound", "s1"},
                                        {"music", "m1"},
                                        {"*t", "Score $x$, %chapter%"}}));
  EXPECT_STREQ(messageText(script.get()), "Score 0, ");
  EXPECT_EQ(script->messageKind, MessageSentence);
  EXPECT_STREQ(textBufferData(layerValue(script->layerDefinitions, 0)), "room.png");
  EXPECT_STREQ(textBufferData(script->statusTexts[StatusMask]), "on");
  EXPECT_STREQ(textBufferData(script->statusTexts[StatusMusic]), "m1");
  EXPECT_STREQ(textBufferData(script->statusTexts[StatusTitle]), "T");
  EXPECT_STREQ(textBufferData(script->statusTexts[StatusTrans]), "off");
  EXPECT_EQ(blockCommandCode(script.get(), 0), CommandLayer);
  EXPECT_EQ(blockCommandCode(script.get(), 5), CommandMusic);
  EXPECT_EQ(blockCommandCode(script.get(), 6), CommandText);
  EXPECT_EQ(blockCommandCode(script.get(), 7), -1);
  EXPECT_EQ(blockCommandName(script.get(), 7), nullptr);
  EXPECT_EQ(blockArgument(script.get(), -1), nullptr);

  advance(script.get());  // the chapter refers to its former name
  EXPECT_EQ(block(script.get()), (Pairs{{"mix", ""}}));
  EXPECT_STREQ(textBufferData(script->chapterName), "OneTwo");
  advance(script.get());
  EXPECT_STREQ(messageText(script.get()), "After");
}

TEST(Execution, ChoiceConditionsHideChoices) {
  ScriptPtr script = scriptWith(
      "!\nx>100:A,a\nx>200:B,b\n!\n@After hidden.\n"
      "!\nNote: go,n\nx>2:Stay,stay\nLeave,leave\n!\n@Behind.\n#label leave\n@Left.",
      {{"Variables.xml", variablesXml({{"x", "local"}, {"Note", "local"}})}});
  ASSERT_TRUE(script);
  EXPECT_EQ(block(script.get()), (Pairs{{"*ss", ""}}));
  EXPECT_EQ(script->messageKind, MessageSelect);
  EXPECT_EQ(choiceCount(script.get()), 0);
  advance(script.get());
  EXPECT_STREQ(messageText(script.get()), "After hidden");

  setVariable(script.get(), "x", 5);
  advance(script.get());
  EXPECT_EQ(choices(script.get()), (Pairs{{"stay", "Stay"}, {"leave", "Leave"}}));
  EXPECT_EQ(choiceText(script.get(), 1), std::string("Leave"));
  EXPECT_EQ(choiceText(script.get(), 2), nullptr);
  int behind = script->position;
  EXPECT_EQ(selectChoice(script.get(), 0), 1);  // "stay" is no label
  EXPECT_EQ(script->position, behind);
  EXPECT_EQ(selectChoice(script.get(), 5), 1);
  EXPECT_EQ(selectChoice(script.get(), 1), 0);
  advance(script.get());
  EXPECT_STREQ(messageText(script.get()), "Left");

  // With a variable named Note the condition holds, and the text is what follows the colon.
  setVariable(script.get(), "Note", 1);
  script->position = behind - 5;
  advance(script.get());
  EXPECT_EQ(choices(script.get()), (Pairs{{"n", " go"}, {"stay", "Stay"}, {"leave", "Leave"}}));

  // Undeclared, the condition Note is invalid and hides the choice.
  ScriptPtr plain = scriptWith("!\nNote: go,n\nPlain,p\n!");
  ASSERT_TRUE(plain);
  EXPECT_EQ(choices(plain.get()), (Pairs{{"p", "Plain"}}));
}

TEST(Execution, ResetRestartsWithLocalsClearedAndGlobalsKept) {
  ScriptPtr script = scriptWith(
      "@Start.\n#bg a\n#variable x=9\n#variable g=4\n#music m\n#mask on\n#chapter C\n"
      "#textbox 1,2,3,4\n#reset\n@Never.",
      {{"Layers.xml", layersXml({"bg", "fg"})}});
  ASSERT_TRUE(script);
  EXPECT_EQ(block(script.get()), (Pairs{{"*t", "Start"}}));
  advance(script.get());
  EXPECT_EQ(block(script.get()),
            (Pairs{{"bg", ""}, {"fg", ""}, {"music", ""}, {"sound", ""}, {"*t", "Start"}}));
  EXPECT_EQ(variable(script.get(), "x"), 0);
  EXPECT_EQ(variable(script.get(), "g"), 4);
  EXPECT_STREQ(textBufferData(script->statusTexts[StatusMusic]), "");
  EXPECT_STREQ(textBufferData(script->statusTexts[StatusMask]), "");
  EXPECT_STREQ(textBufferData(script->chapterName), "");
  EXPECT_STREQ(textBufferData(layerValue(script->layerDefinitions, 0)), "a");
  TextBoxRect rect = copyTextBoxRect(script.get());
  EXPECT_EQ(std::vector({rect.x, rect.y, rect.width, rect.height}), std::vector({1, 2, 3, 4}));
  EXPECT_EQ(script->position, 1);
}

TEST(Execution, TheEndOfTheStatementsGivesEmptyBlocks) {
  ScriptPtr script = scriptWith("@One.");
  ASSERT_TRUE(script);
  EXPECT_EQ(block(script.get()), (Pairs{{"*t", "One"}}));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(advance(script.get()), 0);
    EXPECT_EQ(blockCount(script.get()), 0);
    EXPECT_STREQ(messageText(script.get()), "One");
    EXPECT_EQ(script->messageKind, MessageSentence);
  }
  // A damaged save can leave any position; outside the statements is the end.
  for (int position : {-5, 1, 1000000}) {
    script->position = position;
    EXPECT_EQ(step(script.get()), StepEnd);
    advance(script.get());
    EXPECT_EQ(blockCount(script.get()), 0);
  }
}

TEST(Execution, SelectEndInSequenceEndsTheAdvance) {
  ScriptPtr script = scriptWith("@A.\n#bg q\n#*se\n@B.");
  ASSERT_TRUE(script);
  advance(script.get());
  EXPECT_EQ(block(script.get()), (Pairs{{"bg", "q"}}));
  advance(script.get());
  EXPECT_STREQ(messageText(script.get()), "B");
}

TEST(Execution, ACircleOfJumpsReturns) {
  ScriptPtr script = scriptWith("#label a\n#variable x+1\n#jamp a\n");
  ASSERT_TRUE(script);  // creation itself ran the first, bounded advance
  EXPECT_EQ(blockCount(script.get()), 0);
  // The evaluations end it before a million statements; it stops before a jump.
  int rounds = variable(script.get(), "x");
  EXPECT_GT(rounds, 1000);
  EXPECT_LT(rounds, kAdvanceStatementLimit / 3);
  advance(script.get());  // now the rounds start with the jump, and as many follow
  EXPECT_EQ(variable(script.get(), "x"), 2 * rounds);
}

std::string repeated(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// Fifteen calls of rand nested in one another, each with "+1" behind it: the failed readings
// are read again, so one evaluation scans its whole budget.
std::string nestedRand() {
  std::string text = "2";
  for (int i = 0; i < 15; ++i) text.insert(0, "rand(").append(")+1");
  return text;
}

// Circles of jumps that never stop, each ended by the bound its rounds reach first. Every
// advance returns with the scenario waiting, the block cut short holding what it gathered.
TEST(Execution, EachBoundEndsACircleThatNeverStops) {
  enum Bound { Statements, Entries, Loads, Scan };
  struct Case {
    std::string start;
    Bound bound;
    int entries;        // in the block each advance leaves
    int statements[2];  // executed or read by the first two advances; -1: as the draws go
  };
  const int all = kAdvanceStatementLimit;
  const std::vector<Case> cases = {
      {"#label a\n#jamp a\n", Statements, 0, {all, all}},
      // 10,000 rounds of a label, the music and a jump, less the last jump and label, which
      // begin the next advance.
      {"#label a\n#music theme.ogg\n#jamp a\n", Entries, kAdvanceBlockLimit, {29999, 30000}},
      {"#label blink\n#bg a.png\n#bg b.png\n#jamp blink\n",
       Entries,
       kAdvanceBlockLimit,
       {19999, 20000}},
      // Each of the 100 resets reads "start" anew: 100 statements executed, 100 read.
      {"#reset\n", Loads, 3, {200, 200}},
      {"#load start\n", Loads, 0, {200, 200}},
      // A file of 100,000 statements read ten times is a million statements.
      {"#load start\n" + repeated("#a\n", 99999), Statements, 0, {all, all}},
      {"#label a\n#ifjamp " + nestedRand() + ",a\n#jamp a\n", Scan, 0, {-1, -1}},
      // A message's placeholders cost as the evaluator's work does.
      {"#label a\n#chapter" + repeated("$x$", 40) + "\n#jamp a\n", Scan, 0, {-1, -1}},
      {"#label a\n#chapter" + repeated("%year%", 20) + "\n#jamp a\n", Scan, 0, {-1, -1}},
  };
  for (const Case& c : cases) {
    seedEngineRandom(1);
    ScriptPtr script = scriptWith(c.start);  // making it ran the first advance
    ASSERT_TRUE(script);
    for (int round = 0; round < 2; ++round) {
      if (round == 1) advance(script.get());
      const AdvanceAllowance& left = script->allowance;
      SCOPED_TRACE(c.start.substr(0, 60) + ", advance " + std::to_string(round + 1));
      EXPECT_TRUE(blockCutShort(script.get()));
      EXPECT_EQ(blockCount(script.get()), c.entries);
      EXPECT_EQ(left.statements == 0, c.bound == Statements);
      EXPECT_EQ(left.loads == 0, c.bound == Loads);
      EXPECT_EQ(left.scan < kEvaluationScanLimit, c.bound == Scan);
      if (c.statements[round] >= 0) {
        EXPECT_EQ(kAdvanceStatementLimit - left.statements, c.statements[round]);
      }
      EXPECT_EQ(script->messageKind, MessageNone);
    }
  }
}

// Loading a file of many bytes again and again: one advance reads at most 64 MiB of scenario
// files, here four loads of a file of 17 MiB, and leaves the rest to the next.
TEST(Execution, AnAdvanceReadsABoundedNumberOfScenarioBytes) {
  const std::string comment = ";" + std::string(17u << 20, ' ') + "\n";
  ScriptPtr script = scriptWith("#load start\n" + comment);
  ASSERT_TRUE(script);
  EXPECT_TRUE(blockCutShort(script.get()));
  EXPECT_EQ(script->allowance.loads, kAdvanceLoadLimit - 4);
  EXPECT_LE(script->allowance.fileBytes, 0);
}

// A loop that a bound cuts goes on in the next advance where it stopped, as if nothing had
// come between: no statement is skipped or executed twice.
TEST(Execution, ALoopCutByABoundGoesOnInTheNextAdvance) {
  ScriptPtr script = scriptWith("#label a\n#variable x+1\n#bg p\n#ifjamp x<15000,a\n@Done at $x$.");
  ASSERT_TRUE(script);
  EXPECT_TRUE(blockCutShort(script.get()));
  EXPECT_EQ(variable(script.get(), "x"), kAdvanceBlockLimit);
  EXPECT_EQ(blockCount(script.get()), kAdvanceBlockLimit);
  advance(script.get());
  EXPECT_FALSE(blockCutShort(script.get()));
  EXPECT_STREQ(messageText(script.get()), "Done at 15000");
  EXPECT_EQ(blockCount(script.get()), 5001);
  // A block the local-save loader fills is no advance's.
  script->position = 0;
  setVariable(script.get(), "x", 0);
  advance(script.get());
  ASSERT_TRUE(blockCutShort(script.get()));
  appendBlockCommand(script.get(), "bg", "q");
  EXPECT_FALSE(blockCutShort(script.get()));
}

// Going on with a cut advance keeps what its block gathered, less each entry a later one
// replaces, in the order of the entries kept; the stop's own entries follow.
TEST(Execution, GoingOnKeepsOnlyTheLastEntryForEachThing) {
  ScriptPtr script = scriptWith(
      "#label a\n#variable x+1\n#fg f\n#music m\n#bg p\n#title t\n#ifjamp x<15000,a\n"
      "#bg last\n@Done at $x$.",
      {{"Layers.xml", layersXml({"bg", "fg"})}});
  ASSERT_TRUE(script);
  ASSERT_TRUE(blockCutShort(script.get()));
  int pieces = 0;
  while (blockCutShort(script.get()) && pieces < 100) {
    ASSERT_EQ(advanceOn(script.get()), 0);
    ++pieces;
  }
  EXPECT_GE(pieces, 5);
  EXPECT_STREQ(messageText(script.get()), "Done at 15000");
  // The last piece ran entry by entry from where the one before it stopped.
  Pairs got = block(script.get());
  ASSERT_GE(got.size(), 5u);
  EXPECT_EQ(Pairs(got.begin(), got.begin() + 4),
            (Pairs{{"fg", "f"}, {"music", "m"}, {"bg", "p"}, {"title", "t"}}));
  EXPECT_EQ(Pairs(got.end() - 2, got.end()), (Pairs{{"bg", "last"}, {"*t", "Done at $x$"}}));
  EXPECT_LT(got.size(), static_cast<size_t>(kAdvanceBlockLimit));
  // Nothing to go on with once the advance stopped.
  EXPECT_EQ(advanceOn(script.get()), 1);
  EXPECT_EQ(block(script.get()), got);
}

TEST(Execution, LoadSwitchesFilesByLiteralName) {
  // A name is taken as written, even beside a variable of that name, and so is a label that
  // reads as a number.
  const std::map<std::string, std::string> scenes = {
      {"scene2", "@In two.\n#label mid\n@Mid two.\n#label 100\n@Hundred."},
      {"ending", "@The end."}};
  const std::vector<std::tuple<std::string, const char*, const char*>> cases = {
      {"#load scene2\n@Stayed.", "In two", "scene2"},
      {"#load scene2,mid\n@Stayed.", "Mid two", "scene2"},
      {"#load scene2,nolabel\n@Stayed.", "In two", "scene2"},
      {"#load nothere\n@Stayed.", "Stayed", "start"},
      {"#load nothere,mid\n@Stayed.\n#label mid\n@Jumped.", "Stayed", "start"},
      {"#load 5\n@Stayed.", "Stayed", "start"},
      {"#load scene2,mid,x\n@Stayed.", "Stayed", "start"},
      {"#load ending\n@Stayed.", "The end", "ending"},
      {"#load scene2,100\n@Stayed.", "Hundred", "scene2"},
  };
  for (const auto& [start, message, file] : cases) {
    auto files = scenes;
    files["start"] = start;
    files["Variables.xml"] = variablesXml({{"x", "local"}, {"ending", "global"}});
    ScriptPtr script = makeScript(files);
    ASSERT_TRUE(script);
    EXPECT_STREQ(messageText(script.get()), message) << start;
    EXPECT_STREQ(script->fileName, file) << start;
  }
  // A string value names the file as well.
  ScriptPtr script = makeScript({{"start", "@x."}, {"scene2", "@In two."}});
  ASSERT_TRUE(script);
  loadCommand(script.get(), "\"scene2\"");
  EXPECT_STREQ(script->fileName, "scene2");
}

// With TIRNEL_LOG set, each statement the script passes over is named at its line and column:
// a name that is no command ("label" is none but says nothing), a jump to a label the file
// lacks (a false "ifjamp" jumps nowhere and is no fault) and a "load" that cannot be done.
TEST(Execution, TheLogNamesWhatTheScriptSkipsAtItsPlace) {
  const std::string scene2 = "@In two.\n#label mid\n@Mid two.";
  struct Case {
    const char* start;
    const char* logged;
  };
  const Case cases[] = {
      {"#label top\n  #bgg a.png\n@x.",
       "tirnel: ta/start:2:3: error C201: unknown command \"bgg\"\n"},
      {"#jamp endng\n@x.\n#label ending",
       "tirnel: ta/start:1:1: error L301: label \"endng\" is not defined in ta/start\n"},
      {"#ifjamp 0,never\n#ifjamp 1,gone\n@x.",
       "tirnel: ta/start:2:1: error L301: label \"gone\" is not defined in ta/start\n"},
      {"\n#load nothere,mid\n@x.",
       "tirnel: ta/start:2:1: error L302: file \"nothere\" is missing from ta\n"},
      {";\n#load scene2,nolabel",
       "tirnel: ta/start:2:1: error L301: label \"nolabel\" is not defined in ta/scene2\n"},
      {"#load scene2,mid\n#jamp top\n#label top", ""},
  };
  for (const Case& c : cases) {
    std::string logged = logWrittenDuring(true, [&] {
      ScriptPtr script = scriptWith(c.start, {{"scene2", scene2}});
      EXPECT_TRUE(script);
    });
    EXPECT_EQ(logged, c.logged) << c.start;
  }
}

TEST(Execution, TheLogNamesAFaultOnceAndOnlyWhenAskedTo) {
  const std::string start = "#label top\n#bgg a\n!\nGo on,nowhere\nStay,top\n!\n@End.";
  auto play = [&start] {
    ScriptPtr script = scriptWith(start);
    ASSERT_TRUE(script);
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(choiceCount(script.get()), 2);
      EXPECT_EQ(selectChoice(script.get(), 0), 1);
      EXPECT_EQ(selectChoice(script.get(), 1), 0);  // back to the top, past "bgg" again
      advance(script.get());
    }
  };
  EXPECT_EQ(logWrittenDuring(true, play),
            "tirnel: ta/start:2:1: error C201: unknown command \"bgg\"\n"
            "tirnel: ta/start:4:1: error L301: label \"nowhere\" is not defined in ta/start\n");
  EXPECT_EQ(logWrittenDuring(false, play), "");
}

TEST(Execution, IsOnAcceptsExactlyOn) {
  EXPECT_EQ(isOn("on"), 0);
  EXPECT_EQ(isOn("On"), 1);
  EXPECT_EQ(isOn("on "), 1);
  EXPECT_EQ(isOn(""), 1);
}

}  // namespace
