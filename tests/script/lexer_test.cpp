/*
 * Checks how scenario text becomes a list of statements, each a name with an argument, and what is
 * kept beside it: the label index, the place where each statement began and the findings about
 * dropped text. Tables of cases are written as files of one script context and loaded one after
 * another, so anything left over from the previous file would show up. A load returns 0 when the
 * file was read whole, 1 when it cannot be opened and 2 when it was cut short. Other tests push
 * the limits on statements, bytes and memory.
 */
#include "script/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/diagnostics.h"
#include "core/engine_alloc.h"
#include "script/containers.h"
#include "script/script_context.h"
#include "script_fixture.h"
#include "support/diagnostic_log.h"
#include "support/gzip_builder.h"

namespace {

// One text and the statements it must give, as pairs of name and argument; what labels the case in
// a failure message.
struct LexCase {
  const char* what;
  std::string file;
  Pairs expected;
};

// Puts a CR before each line feed. The input must not hold CR LF already, or the CR would be
// doubled.
std::string withCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

const std::string exampleFile =
    "; first scene\n"
    "#label start\n"
    "#bg \"room 1\"\n"
    "#variable count = count + 1\n"
    "@Good morning.\n"
    "!\n"
    "Go out,outside\n"
    "count>2:Stay in,inside\n"
    "!\n";

// Blanks outside quotes are dropped, and the period that ends a text is not kept. A choice block
// gives "*ss", then one statement per line, then "*se". A choice line swaps its fields: "Go
// out,outside" has the label as its name and the shown text, with any condition, as its argument.
const Pairs exampleStatements = {
    {"label", "start"},
    {"bg", "room 1"},
    {"variable", "count=count+1"},
    {"*t", "Good morning"},
    {"*ss", ""},
    {"outside", "Go out"},
    {"inside", "count>2:Stay in"},
    {"*se", ""},
};

std::vector<LexCase> lexCases() {
  // Longer than the 511 bytes a text keeps and also than the 127 bytes of a name or argument, so
  // it can overflow both.
  const std::string a600(600, 'a');
  const std::string b200(200, 'b');
  // The example has to stay first, because ASinkChangesNoStatement loads the first file again and
  // expects exampleStatements. In "x!=1:Go,go" the mark closes the block, the rest is ignored as
  // stray text, and the last mark opens a block that the end of the file closes: hence two empty
  // blocks. For whole characters, 508 bytes and a 3-byte character make 511 and fit, while 509 and
  // 3 make 512 and lose the character.
  return {
      {"example", exampleFile, exampleStatements},
      {"example with CR LF", withCrLf(exampleFile), exampleStatements},
      {"empty text block", "@.", {{"*t", ""}}},
      {"text over lines", "@Hi\nthere.", {{"*t", "Hi\nthere"}}},
      {"text over CR LF lines", "@Hi\r\nthere.", {{"*t", "Hi\nthere"}}},
      {"text over CR lines", "@Hi\rthere.", {{"*t", "Hi\nthere"}}},
      {"text after the at sign's line", "@\nHi.", {{"*t", "\nHi"}}},
      {"comment in a text keeps the break", "@Hi ;note\nthere.", {{"*t", "Hi \nthere"}}},
      {"comment after a command", "#jamp start ; back", {{"jamp", "start"}}},
      {"quoted argument", "#title \"Two Words\"", {{"title", "Two Words"}}},
      {"blanks dropped", "#title Two Words", {{"title", "TwoWords"}}},
      {"quote ends the word", "#title\"X Y\"z", {{"title", "X Yz"}}},
      {"percent ends the word", "#chapter%chapter%", {{"chapter", "%chapter%"}}},
      {"hash alone", "#\n#  \t\n#", {}},
      {"word alone", "#mix", {{"mix", ""}}},
      {"period in a command", "#bg room.png", {{"bg", "room.png"}}},
      {"comment inside a quoted text ends the line",
       "#title \"a;b\" x\n#mix",
       {{"title", ""}, {"mix", ""}}},
      {"quoted text open at the line end", "#title x\"ab\ny", {{"title", "x"}}},
      {"CR before the line feed is dropped", "#jamp start\r\n", {{"jamp", "start"}}},
      {"empty first choice field", "!\n,x,y\n!", {{"*ss", ""}, {"y", "x"}, {"*se", ""}}},
      {"choice label keeps tabs, drops spaces",
       "!\nGo,out side\t2\n!",
       {{"*ss", ""}, {"outside\t2", "Go"}, {"*se", ""}}},
      {"line break before the comma", "!\nab\ncd,x\n!", {{"*ss", ""}, {"x", "cd"}, {"*se", ""}}},
      {"empty label discards the line", "!\nGo,\nGo, \n!", {{"*ss", ""}, {"*se", ""}}},
      {"a second comma belongs to the label",
       "!\nA,b,c\n!",
       {{"*ss", ""}, {"b,c", "A"}, {"*se", ""}}},
      {"not-equal ends the choice block",
       "!\nx!=1:Go,go\nStay,stay\n!",
       {{"*ss", ""}, {"*se", ""}, {"*ss", ""}, {"*se", ""}}},
      {"other characters are ignored", "hello, world.\n@x.", {{"*t", "x"}}},
      {"text cut off by the end", "@Hi the", {{"*t", "Hi the"}}},
      {"comment cut off by the end adds nothing", "@abc;note", {{"*t", "abc"}}},
      {"command cut off by the end", "#jamp sta", {{"jamp", "sta"}}},
      {"quoted text cut off by the end", "#title \"Two Wo", {{"title", "Two Wo"}}},
      {"choice block cut off by the end", "!\nA,a\nB,b", {{"*ss", ""}, {"a", "A"}, {"*se", ""}}},
      {"choice block cut off inside the first field",
       "!\nA,a\nB",
       {{"*ss", ""}, {"a", "A"}, {"*se", ""}}},
      {"a text block keeps 511 bytes",
       "@" + a600 + ".#mix",
       {{"*t", std::string(kTextLimit, 'a')}, {"mix", ""}}},
      {"an argument keeps 127 bytes",
       "#bg " + b200 + "\n#mix",
       {{"bg", std::string(kNameLimit, 'b')}, {"mix", ""}}},
      {"a quoted argument keeps 127 bytes",
       "#bg \"" + b200 + "\"",
       {{"bg", std::string(kNameLimit, 'b')}}},
      {"a word keeps 127 bytes", "#" + b200 + " x", {{std::string(kNameLimit, 'b'), "x"}}},
      {"choice fields keep 127 bytes",
       "!\n" + b200 + "," + a600 + "\n!",
       {{"*ss", ""}, {std::string(kNameLimit, 'a'), std::string(kNameLimit, 'b')}, {"*se", ""}}},
      {"bytes above 127 pass through", "@\xe3\x81\x82\xff.", {{"*t", "\xe3\x81\x82\xff"}}},
      // A cut ends on a whole character: "あ" (3 bytes) from byte 510 on does not fit.
      {"a cut text drops the character it would break",
       "@" + std::string(509, 'a') + "\xe3\x81\x82\xe3\x81\x82.",
       {{"*t", std::string(509, 'a')}}},
      {"a cut argument drops the character it would break",
       "#bg " + std::string(126, 'b') + "\xc3\xa9x\n#mix",
       {{"bg", std::string(126, 'b')}, {"mix", ""}}},
      {"a cut quoted argument drops the character it would break",
       "#bg \"" + std::string(125, 'b') + "\xe3\x81\x82\"x",
       {{"bg", std::string(125, 'b')}}},
      {"a cut choice text drops the character it would break",
       "!\n" + std::string(126, 'c') + "\xc3\xa9,go\n!",
       {{"*ss", ""}, {"go", std::string(126, 'c')}, {"*se", ""}}},
      {"a text that fits keeps its last character whole",
       "@" + std::string(508, 'a') + "\xe3\x81\x82.",
       {{"*t", std::string(508, 'a') + "\xe3\x81\x82"}}},
  };
}

// A context whose "ta" holds each case's text as the file "case<i>".
template <typename Case>
ScriptPtr scriptWithCaseFiles(const std::vector<Case>& cases) {
  std::map<std::string, std::string> files;
  // Works for any case type with a string member named file. The index in the name ties a file to
  // its case, so the tests must build the same name from the same index.
  for (size_t i = 0; i < cases.size(); ++i) files["case" + std::to_string(i)] = cases[i].file;
  return makeScript(files);
}

TEST(Lexer, TurnsFileTextIntoStatements) {
  std::vector<LexCase> cases = lexCases();
  ScriptPtr script = scriptWithCaseFiles(cases);
  ASSERT_TRUE(script);
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string name = "case" + std::to_string(i);
    // Cutting an overlong text or argument does not count as an incomplete load: those cases
    // return 0 too.
    ASSERT_EQ(loadScenarioFile(script.get(), name.c_str()), 0) << cases[i].what;
    EXPECT_EQ(statements(script.get()), cases[i].expected) << cases[i].what;
    EXPECT_STREQ(script->fileName, name.c_str());
    // A load starts the new file from its first statement, whatever was loaded before.
    EXPECT_EQ(script->position, 0);
  }
}

// Gives the index of the statement that defines the label, counted from 0, or -1 when there is no
// such label.
int labelIndex(ScriptContext* context, const char* label) {
  DictionaryEntry* entry = dictionaryFind(context->labels, label, true);
  return entry ? entryNumber(entry) : -1;
}

TEST(Lexer, LabelsReferToTheirLastDefinition) {
  ScriptPtr script = makeScript({{"start", exampleFile + "#label b\n#label start\n#label x y\n"}});
  ASSERT_TRUE(script);
  // The example fills indices 0 to 7, so the appended labels sit at 8, 9 and 10. "start" is
  // defined at 0 and again at 9, and the later definition wins.
  EXPECT_EQ(labelIndex(script.get(), "start"), 9);
  EXPECT_EQ(labelIndex(script.get(), "b"), 8);
  // Labels are stored as the lexer reads arguments, with the blanks gone: "x y" is found as "xy".
  EXPECT_EQ(labelIndex(script.get(), "xy"), 10);
  EXPECT_EQ(labelIndex(script.get(), "label"), -1);
}

TEST(Lexer, AMissingEntryChangesNothing) {
  ScriptPtr script = makeScript({{"start", "#label a\n@One.\n@Two."}});
  ASSERT_TRUE(script);
  Pairs before = statements(script.get());
  int position = script->position;
  // The file is looked up before the current one is given up, so after a result of 1 the
  // statements, position, name and labels are those from before the call.
  EXPECT_EQ(loadScenarioFile(script.get(), "absent"), 1);
  EXPECT_EQ(statements(script.get()), before);
  EXPECT_EQ(script->position, position);
  EXPECT_STREQ(script->fileName, "start");
  EXPECT_EQ(labelIndex(script.get(), "a"), 0);
}

TEST(Lexer, KeepsAt127BytesOfTheFileName) {
  std::string longName(130, 'n');
  ScriptPtr script = makeScript({{longName, "@x."}});
  ASSERT_TRUE(script);
  // The load finds the file by its full 130 characters; only the name kept in the context is cut,
  // to 127.
  ASSERT_EQ(loadScenarioFile(script.get(), longName.c_str()), 0);
  EXPECT_EQ(std::string(script->fileName), std::string(kNameLimit, 'n'));
}

// A file of more statements than one file may hold (a few megabytes of gzip can inflate to
// billions of empty messages) keeps the first million, says so, and reads no further.
TEST(Lexer, AFileKeepsAtMostAMillionStatements) {
  std::string file;
  // A million messages of 2 bytes and the 4 bytes of "#mix" make 2000004 bytes, so the string does
  // not have to grow while it is built.
  file.reserve(2000010);
  for (int i = 0; i < 1000000; ++i) file += "@.";
  file += "#mix";
  // The first 2000000 bytes are exactly the million messages without "#mix", so "fits" reaches the
  // limit and "huge" passes it by one statement.
  ScriptPtr script = makeScript({{"huge", file}, {"fits", file.substr(0, 2000000)}});
  ASSERT_TRUE(script);
  // Reaching the limit exactly is still a whole load; only the statement after it turns the result
  // into 2.
  ASSERT_EQ(loadScenarioFile(script.get(), "fits"), 0);
  EXPECT_EQ(stringListCount(script->statementNames), 1000000);
  ASSERT_EQ(loadScenarioFile(script.get(), "huge"), 2);
  EXPECT_EQ(stringListCount(script->statementNames), 1000000);
  // The last place holds a message, so "#mix" did not push out an earlier statement.
  EXPECT_STREQ(stringListGet(script->statementNames, 999999), "*t");
}

// Bytes that no statement keeps (a few megabytes of gzip can inflate to billions of blanks)
// are read up to 64 MiB a file: a file of exactly that many bytes is whole, the first byte
// past it ends the reading, and the cut is told to the log of findings.
TEST(Lexer, AFileIsReadUpTo64MiB) {
  constexpr size_t kFileBytes = 64u << 20;
  const std::string head = "#bg a\n";
  const std::string tail = "#mix\n";
  // Head and tail take 6 and 5 bytes and blanks fill the rest. The second statement ends on the
  // last byte allowed, so a limit one byte too low would show.
  std::string whole = head + std::string(kFileBytes - head.size() - tail.size(), ' ') + tail;
  ASSERT_EQ(whole.size(), kFileBytes);
  // "longer" adds a command that lies wholly past the limit. It is stored as gzip, so the limit
  // has to apply to the inflated bytes and not to the size of the stored file.
  ScriptPtr script = makeScript(
      {{"whole", whole}, {"longer", gzipBytes(whole + "#se x\n", GzipOptions().withLevel(1))}});
  // Lets go of this 64 MiB copy before the loads begin.
  whole = std::string();
  ASSERT_TRUE(script);
  const Pairs kept = {{"bg", "a"}, {"mix", ""}};
  std::string logged = logWrittenDuring(true, [&] {
    EXPECT_EQ(loadScenarioFile(script.get(), "whole"), 0);
    EXPECT_EQ(statements(script.get()), kept);
  });
  EXPECT_EQ(logged, "");
  logged = logWrittenDuring(true, [&] {
    EXPECT_EQ(loadScenarioFile(script.get(), "longer"), 2);
    // The command past the limit leaves no statement, not even a partial one.
    EXPECT_EQ(statements(script.get()), kept);
  });
  EXPECT_NE(logged.find("longer:3:1: "), std::string::npos) << logged;
  EXPECT_NE(logged.find("S114"), std::string::npos) << logged;
}

// Names and arguments live in separate lists. If one could grow and the other could not, later
// pairs would shift against each other.
TEST(Lexer, ShortMemoryKeepsTheStatementsPaired) {
  std::string file;
  for (int i = 0; i < 200; ++i) file += "#bg image" + std::to_string(i) + "\n";
  ScriptPtr script = makeScript({{"many", file}});
  ASSERT_TRUE(script);
  // The lists start with room for 32 statements; growing them fails.
  failAllocation(1, true);
  EXPECT_EQ(loadScenarioFile(script.get(), "many"), 2);
  failAllocation(0);
  Pairs loaded = statements(script.get());
  EXPECT_LT(loaded.size(), 200u);
  for (size_t i = 0; i < loaded.size(); ++i) {
    // Each argument carries its own index, so a lost or shifted entry shows at once.
    EXPECT_EQ(loaded[i], (std::pair<std::string, std::string>{"bg", "image" + std::to_string(i)}));
  }
  EXPECT_EQ(advance(script.get()), 0);
  // One advance takes the whole run of bg statements, so its count must equal the number that was
  // loaded. The shortened list can still be run.
  EXPECT_EQ(blockCount(script.get()), static_cast<int>(loaded.size()));
}

using Places = std::vector<std::pair<int, int>>;

// The places of all statements of the current file; stops at the first unknown one.
Places places(const ScriptContext* context) {
  Places found;
  int line = 0;
  int column = 0;
  // A result other than 0 ends the loop, so the list can be shorter than the statements when
  // places could not be stored.
  for (int i = 0; statementLocation(context, i, &line, &column) == 0; ++i) {
    found.emplace_back(line, column);
  }
  return found;
}

// Places are pairs of line and column, both counted from 1, one for each expected statement.
struct PlaceCase {
  const char* what;
  std::string file;
  Places expected;
};

std::vector<PlaceCase> placeCases() {
  const Places example = {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}};
  // In the second line of "@Hi\nthere.  #jamp x" six bytes and two blanks come before the command,
  // hence column 9. A choice cut off by a closing mark on its own line, as in "T,t!", leaves no
  // statement and so no place. A block closed by the end of the file gets the place just past the
  // last byte. A 3-byte character and a blank put the next command at column 5.
  return {
      {"example", exampleFile, example},
      {"example with CR LF", withCrLf(exampleFile), example},
      {"lone CR line ends", "@a.\r#mix\r!\rA,a\r!", {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}},
      {"a text over lines, then more on its last line",
       "@Hi\nthere.  #jamp x\n  @y.",
       {{1, 1}, {2, 9}, {3, 3}}},
      {"comments and blank lines count as lines",
       "; c @not\n#mix ; x #no\n\n\n   @a;b\nc.\n#mix",
       {{2, 1}, {5, 4}, {7, 1}}},
      {"blank CR LF lines", "\r\n\r\n@x.", {{3, 1}}},
      {"a choice on the opening line, an empty first field, a closing mark inside a line",
       "!Go,a\n,x,y\n\tT,t!",
       {{1, 1}, {1, 2}, {2, 2}, {3, 5}}},
      {"a choice block cut off by the end closes there", "!\nA,a\nB", {{1, 1}, {2, 1}, {3, 2}}},
      {"columns count bytes and tabs", "\t#mix\n\xe3\x81\x82 #mix", {{1, 2}, {2, 5}}},
  };
}

TEST(Lexer, KeepsWhereEachStatementBegan) {
  std::vector<PlaceCase> cases = placeCases();
  ScriptPtr script = scriptWithCaseFiles(cases);
  ASSERT_TRUE(script);
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string name = "case" + std::to_string(i);
    ASSERT_EQ(loadScenarioFile(script.get(), name.c_str()), 0) << cases[i].what;
    EXPECT_EQ(places(script.get()), cases[i].expected) << cases[i].what;
    // With memory enough, the places and the statements must be equal in number.
    EXPECT_EQ(statements(script.get()).size(), cases[i].expected.size()) << cases[i].what;
  }
  // A file that cannot be opened leaves the places of the current one.
  EXPECT_EQ(loadScenarioFile(script.get(), "absent"), 1);
  EXPECT_EQ(places(script.get()), cases.back().expected);
  int line = 0;
  int column = 0;
  // A negative index is refused with 1, just as the absent file was.
  EXPECT_EQ(statementLocation(script.get(), -1, &line, &column), 1);
}

// Statement i, counted from 0, begins at line i + 1, column 1, so a wrong place is easy to tell.
std::string mixLines(int count) {
  std::string file;
  for (int i = 0; i < count; ++i) file += "#mix\n";
  return file;
}

// Memory short for the places only: the load gives the same result and statements as with
// memory enough, and the places end where the table could not grow.
TEST(Lexer, ShortMemoryForThePlacesChangesNoStatement) {
  ScriptPtr script =
      makeScript({{"s40", mixLines(40)}, {"s70", mixLines(70)}, {"s5", "@a.\n#mix"}});
  ASSERT_TRUE(script);
  // Leaves room for 96 statements in the lists but only 64 places in the table.
  ASSERT_EQ(loadScenarioFile(script.get(), "s40"), 0);
  ASSERT_EQ(places(script.get()).size(), 40u);
  const Pairs whole(70, {"mix", ""});

  // The one allocation of this load is the table's growth past 64; the later statements must
  // not take places that belong to others.
  failAllocation(1);
  int result = loadScenarioFile(script.get(), "s70");
  failAllocation(0);
  // Missing places are not a cut load: the result stays 0, not 2.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(statements(script.get()), whole);
  Places known = places(script.get());
  ASSERT_EQ(known.size(), 64u);
  EXPECT_EQ(known.back(), (std::pair<int, int>{64, 1}));
  EXPECT_EQ(advance(script.get()), 0);
  // Unlike the run of bg commands, a mix ends its block at once, so the first advance takes one
  // statement.
  EXPECT_EQ(blockCount(script.get()), 1);

  // The next file starts a table of its own again.
  ASSERT_EQ(loadScenarioFile(script.get(), "s5"), 0);
  // The failed growth does not last: places are recorded again from the first statement of the
  // next file.
  EXPECT_EQ(places(script.get()), (Places{{1, 1}, {2, 1}}));
}

using CodedPlaces = std::vector<std::tuple<int, int, int>>;

// Leaves the messages out so that number, order, kind and place of the findings can be compared in
// one step.
CodedPlaces codesAndPlaces(const std::vector<HeardFinding>& findings) {
  CodedPlaces found;
  for (const HeardFinding& finding : findings) {
    found.emplace_back(finding.code, finding.line, finding.column);
  }
  return found;
}

// An empty quote means that the message is not checked, and an empty expected list that the file
// must give no finding.
struct DiagnosticCase {
  const char* what;
  std::string file;
  CodedPlaces expected;  // code, line, column of each finding, in order
  std::string quote;     // a part of the first finding's message, when it quotes something
};

std::vector<DiagnosticCase> diagnosticCases() {
  const std::string a600(600, 'a');
  const std::string b200(200, 'b');
  // Just as long as an argument may be. With CR LF behind it no finding may come, so the dropped
  // CR must not count as a byte too many.
  const std::string b127(kNameLimit, 'b');
  std::string kana;
  for (int i = 0; i < 30; ++i) kana += "\xe3\x81\x82";
  std::string kanaQuoted;
  // A long quote is cut between characters: "x" and 19 characters of 3 bytes make 58 bytes, and a
  // twentieth would make 61.
  for (int i = 0; i < 19; ++i) kanaQuoted += "\xe3\x81\x82";
  // A cut is reported at the first byte that is lost. In a text the mark is column 1 and the 511
  // kept bytes are columns 2 to 512, so the finding says 513; an argument after "#bg " keeps
  // columns 5 to 131 and the finding says 132. Unclosed texts and quotes are reported where they
  // opened.
  return {
      {"words after a period",
       "@Mr. Smith lives here.\n#mix",
       {{DiagTextAfterPeriod, 1, 6}},
       "\"Smith lives here.\""},
      {"words after a period, once per line",
       "@a. x @b. y\n",
       {{DiagTextAfterPeriod, 1, 5}},
       "\"x\""},
      {"text outside any block",
       "#mix\n  hello, world.\n@x.",
       {{DiagStrayText, 2, 3}},
       "\"hello, world.\""},
      {"stray text, then words after a period on its line",
       "x @a. y",
       {{DiagStrayText, 1, 1}, {DiagTextAfterPeriod, 1, 7}},
       "\"x\""},
      {"text after a byte order mark", "\xef\xbb\xbfhi\n", {{DiagStrayText, 1, 4}}, "\"hi\""},
      {"a byte order mark that breaks off is text", "\xef\xbb@a.", {{DiagStrayText, 1, 1}}, ""},
      {"a long quote keeps whole characters",
       "x" + kana,
       {{DiagStrayText, 1, 1}},
       "\"x" + kanaQuoted + "...\""},
      {"a text block over its limit", "@" + a600 + ".", {{DiagTextCut, 1, 513}}, ""},
      {"a command word over its limit", "#" + b200 + " x", {{DiagNameCut, 1, 129}}, ""},
      {"an argument over its limit", "#bg " + b200 + "\n#mix", {{DiagNameCut, 1, 132}}, ""},
      {"a quoted argument over its limit", "#bg \"" + b200 + "\"", {{DiagNameCut, 1, 133}}, ""},
      {"a choice text over its limit", "!\n" + b200 + ",x\n!", {{DiagNameCut, 2, 128}}, ""},
      {"a choice label over its limit", "!\nGo," + b200 + "\n!", {{DiagNameCut, 2, 131}}, ""},
      {"a choice line without a comma",
       "! \t\n  Go out\n!",
       {{DiagChoiceNoComma, 2, 3}},
       "\"Go out\""},
      {"a not-equal ends the choice block", "!\nx!=1:Go,go\n!", {{DiagChoiceBang, 2, 2}}, ""},
      {"a choice without a label", "!\nGo, \n!", {{DiagChoiceNoLabel, 2, 3}}, "\"Go\""},
      {"a comment inside a text", "@Hi ;note\nthere.", {{DiagCommentInText, 1, 5}}, "\"note\""},
      {"a text block without its period", "#mix\n@Hi the", {{DiagTextUnclosed, 2, 1}}, ""},
      {"a command swallowed by a text, once per block",
       "@Hello\n  #jamp x\n@y.",
       {{DiagBlockMarkInText, 2, 3}},
       ""},
      {"a quoted text open at the line end",
       "#title x\"ab\n#mix",
       {{DiagQuoteUnclosed, 1, 9}},
       "\"ab\""},
      // What is read as it is written gives no finding.
      {"the example", exampleFile, {}, ""},
      {"the example with CR LF", withCrLf(exampleFile), {}, ""},
      {"a byte order mark, comments and blanks", "\xef\xbb\xbf@a. ; note\r\n \t\r\n!\n\t!", {}, ""},
      {"an argument of 127 bytes before CR LF", "#bg " + b127 + "\r\n", {}, ""},
      {"a period and a line inside a text", "@One line\nand the next.", {}, ""},
      // A cut that the end of the construct makes moot is not told.
      {"a cut quoted text never closed", "#bg \"" + b200 + "\n", {{DiagQuoteUnclosed, 1, 5}}, ""},
      {"a cut choice line without a comma", "!\n" + b200 + "\n!", {{DiagChoiceNoComma, 2, 1}}, ""},
  };
}

TEST(Lexer, TellsWhatItDropsWhereItHappens) {
  std::vector<DiagnosticCase> cases = diagnosticCases();
  ScriptPtr script = scriptWithCaseFiles(cases);
  ASSERT_TRUE(script);
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string name = "case" + std::to_string(i);
    std::vector<HeardFinding> findings;
    DiagnosticSink sink = findingCollector(&findings);
    // Findings do not change the result: a file with dropped or cut text still loads with 0.
    ASSERT_EQ(loadScenarioFileObserved(script.get(), name.c_str(), &sink), 0) << cases[i].what;
    EXPECT_EQ(codesAndPlaces(findings), cases[i].expected) << cases[i].what;
    // The comparison above does not stop the test when it fails, so the list is checked for being
    // empty before its first entry is read.
    if (!cases[i].quote.empty() && !findings.empty()) {
      EXPECT_NE(findings[0].message.find(cases[i].quote), std::string::npos)
          << cases[i].what << ": " << findings[0].message;
    }
  }
}

// The sink only listens: every file gives the same statements and places with it as without.
TEST(Lexer, ASinkChangesNoStatement) {
  std::vector<std::string> files;
  // The lexer cases go in first, which makes file0 the example that the end of this test relies
  // on.
  for (const LexCase& lexCase : lexCases()) files.push_back(lexCase.file);
  for (const DiagnosticCase& diagnosticCase : diagnosticCases())
    files.push_back(diagnosticCase.file);
  std::map<std::string, std::string> named;
  for (size_t i = 0; i < files.size(); ++i) named["file" + std::to_string(i)] = files[i];
  ScriptPtr script = makeScript(named);
  ASSERT_TRUE(script);
  for (size_t i = 0; i < files.size(); ++i) {
    std::string name = "file" + std::to_string(i);
    ASSERT_EQ(loadScenarioFile(script.get(), name.c_str()), 0);
    // Copied out before the second load, which replaces the statements and places of the context.
    Pairs plain = statements(script.get());
    Places plainPlaces = places(script.get());
    std::vector<HeardFinding> findings;
    DiagnosticSink sink = findingCollector(&findings);
    // The findings themselves are not looked at here; the sink is attached only to show that
    // reporting leaves the result alone.
    ASSERT_EQ(loadScenarioFileObserved(script.get(), name.c_str(), &sink), 0);
    EXPECT_EQ(statements(script.get()), plain) << files[i];
    EXPECT_EQ(places(script.get()), plainPlaces) << files[i];
  }
  // A sink without a report function takes nothing and changes nothing either.
  DiagnosticSink silent{nullptr, nullptr};
  ASSERT_EQ(loadScenarioFileObserved(script.get(), "file0", &silent), 0);
  EXPECT_EQ(statements(script.get()), exampleStatements);
}

}  // namespace
