// The checker over the demo game: the intact demo gives no finding at all; a copy with one
// planted fault per row gives that fault's code at its file and line. Each row changes the
// copy the way an author's slip would.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "check_game.h"
#include "check_report.h"
#include "core/diagnostics.h"
#include "play/png_writer.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

// The copy lands in "game" under the current directory. fs::copy throws when a file is already
// there, so a test that copies more than once has to remove the folder in between.
void copyDemo() { fs::copy(TIRNEL_DEMO_GAME, "game", fs::copy_options::recursive); }

// Replaces the first occurrence of from in the game's file.
void replaceIn(const std::string& file, const std::string& from, const std::string& to) {
  std::string path = "game/" + file;
  std::string text = readFile(path);
  size_t at = text.find(from);
  // A failed assertion returns from this function only: the file stays as it was and the calling
  // test goes on to check an unchanged copy. The message then tells that the demo's text has moved
  // away from the row, which a missing finding alone would not.
  ASSERT_NE(at, std::string::npos) << from << " is not in " << file;
  text.replace(at, from.size(), to);
  writeFile(path, text);
}

// An 8-bit RGBA picture: it decodes, but its alpha channel is lost on a layer.
std::string rgbaPng() {
  using namespace png_writer;
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  putBig32(header, 2);
  putBig32(header, 2);
  // The length is given because the bytes hold zeros, at which a plain literal would end.
  header += std::string("\x08\x06\x00\x00\x00", 5);
  putChunk(out, "IHDR", header);
  std::string raw;
  // One row is a filter byte of 0 and two pixels of four bytes, 1 + 2 * 4 = 9. The last byte of
  // each pixel is its alpha, 0x80, so the picture really is half transparent. Both rows are alike,
  // which makes 18 bytes to compress.
  for (int y = 0; y < 2; ++y) raw += std::string("\0\xff\0\0\x80\0\xff\0\x80", 9);
  // This is an upper bound for the buffer. compress2 replaces it with the length it really wrote,
  // and the resize below cuts the unused tail off, which would otherwise end up inside the chunk.
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
            reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 6);
  packed.resize(size);
  putChunk(out, "IDAT", packed);
  putChunk(out, "IEND", "");
  return out;
}

// The whole report as text, so that a failed expectation shows what the checker did find.
std::string allFindings(const CheckReport& report) { return reportText(&report); }

// The planted faults lean on this test: because the untouched demo gives nothing, a finding in a
// changed copy comes from the change.
TEST(CheckDemo, TheIntactDemoHasNoFinding) {
  copyDemo();
  CheckReport report;
  EXPECT_EQ(checkGame("game", &report), 0);
  EXPECT_EQ(allFindings(report), "");
}

// One row of the table below. The strings are literals and plant is a plain function pointer, so a
// row's lambda can capture nothing and has to spell out its own texts.
struct PlantedFault {
  const char* what;
  void (*plant)();
  // Compared with the findings, and its severity also decides which exit status the test expects.
  int code;
  const char* file;
  int line;  // 0: any line
};

// Line numbers count in the copy after the change. Stray text put in front of "#label language" is
// expected at 25, the line where that label stood, and the swapped "#mix" row expects the
// assignment at 18, one line higher than before. Adding or removing a line in the demo's files
// shifts the rows that name a place below it. The searched text has to be the first match in its
// file: "#load chapter2\n" keeps its line end so that it cannot match "#load chapter2,ja".
const PlantedFault kFaults[] = {
    // The seven slips that used to pass in silence.
    {"a misspelt layer command", [] { replaceIn("ta/start", "#bg title.png", "#bgg title.png"); },
     DiagUnknownCommand, "ta/start", 16},
    {"a missing picture", [] { replaceIn("ta/start", "#bg dawn.png", "#bg dawnn.png"); },
     DiagMissingResource, "ta/start", 41},
    {"a jump to a misspelt label",
     [] { replaceIn("ta/start", "#variable tea=1", "#jamp endng"); }, DiagUndefinedLabel,
     "ta/start", 74},
    {"a choice line without its comma",
     [] { replaceIn("ta/start", "Climb up to the lamp room,lamp_en", "Climb up to the lamp room"); },
     DiagChoiceNoComma, "ta/start", 69},
    {"an undeclared variable in a message",
     [] { replaceIn("ta/start", "Play number $counter$", "Play number $bravo$"); },
     DiagUndeclaredVariable, "ta/start", 22},
    {"an unclosed parenthesis",
     [] { replaceIn("ta/start", "#variable trust+1", "#variable trust=(1+"); },
     DiagInvalidExpression, "ta/start", 75},
    {"a period inside a message",
     [] { replaceIn("ta/start", "@Mio: Ren is already", "@Mr. Smith lives here, Ren is"); },
     DiagTextAfterPeriod, "ta/start", 55},
    // Labels, files and paths.
    {"a label defined twice", [] { replaceIn("ta/start", "#label language", "#label start"); },
     DiagDuplicateLabel, "ta/start", 25},
    {"statements after a jump", [] { replaceIn("ta/start", "#variable tea=1", "#jamp choose_en"); },
     DiagUnreachable, "ta/start", 75},
    {"a load of a missing file", [] { replaceIn("ta/start", "#load chapter2\n", "#load chapter3\n"); },
     DiagMissingScenario, "ta/start", 124},
    {"a load to a missing label",
     [] { replaceIn("ta/start", "#load chapter2,ja", "#load chapter2,jp"); }, DiagUndefinedLabel,
     "ta/start", 213},
    {"a choice to a missing label", [] { replaceIn("ta/start", "English,en", "English,enn"); },
     DiagUndefinedLabel, "ta/start", 29},
    {"an ifjamp to a missing label",
     [] { replaceIn("ta/chapter2", "#ifjamp lang=1,ja", "#ifjamp lang=1,jj"); },
     DiagUndefinedLabel, "ta/chapter2", 4},
    {"a load that names nothing", [] { replaceIn("ta/start", "#load chapter2\n", "#load 1,2,3\n"); },
     DiagLoadArguments, "ta/start", 124},
    // Variables and expressions.
    {"an undeclared variable in a choice condition",
     [] { replaceIn("ta/start", "tea=0:Make tea", "tee=0:Make tea"); }, DiagUndeclaredVariable,
     "ta/start", 68},
    {"an undeclared variable in a condition",
     [] { replaceIn("ta/start", "#ifjamp trust>1,lamp_warm_en", "#ifjamp trusst>1,lamp_warm_en"); },
     DiagUndeclaredVariable, "ta/start", 100},
    {"an assignment to an undeclared variable",
     [] { replaceIn("ta/start", "#variable tea=1", "#variable tee=1"); }, DiagUndeclaredVariable,
     "ta/start", 74},
    {"an operator the evaluator rejects",
     [] { replaceIn("ta/start", "#variable trust+1", "#variable trust=1=>2"); },
     DiagInvalidExpression, "ta/start", 75},
    {"an assignment with a wrong operator",
     [] { replaceIn("ta/start", "#variable trust+1", "#variable trust*2"); },
     DiagAssignmentIgnored, "ta/start", 75},
    {"a dropped addition after rand",
     [] { replaceIn("ta/start", "#variable trust+1", "#variable trust=rand(6)+1"); },
     DiagSuspectExpression, "ta/start", 75},
    {"a global changed before the first stop",
     [] { replaceIn("ta/start", "#mix\n#variable counter=counter+1", "#variable counter=counter+1\n#mix"); },
     DiagGlobalBeforeStop, "ta/start", 18},
    {"an unknown name placeholder", [] { replaceIn("ta/start", "%hour%", "%hours%"); },
     DiagUnknownPlaceholder, "ta/start", 23},
    // Texts and arguments.
    {"a choice line that a \"!\" ends",
     [] { replaceIn("ta/start", "tea=0:Make tea", "tea!=1:Make tea"); }, DiagChoiceBang,
     "ta/start", 68},
    {"a text over its limit",
     [] { replaceIn("ta/start", "@Mio: So - what", "@" + std::string(600, 'a') + " So - what"); },
     DiagTextCut, "ta/start", 66},
    {"an argument over its limit",
     [] { replaceIn("ta/start", "#title \"Chapter 1: Dawn\"", "#title " + std::string(200, 'x')); },
     DiagNameCut, "ta/start", 40},
    {"a message longer than its box",
     [] {
       // The whole message is replaced by twelve lines of one or two characters, so it is too long
       // by its number of lines and not by their width. The finding is expected at the line where
       // the message begins.
       replaceIn("ta/start", "@Mio: So - what shall we do first?.",
                 "@1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12.");
     },
     DiagMessageOverflow, "ta/start", 66},
    {"a semicolon inside a message",
     [] { replaceIn("ta/start", "@Mio: So - what", "@Mio; So - what"); }, DiagCommentInText,
     "ta/start", 66},
    {"a forgotten period before a command",
     [] { replaceIn("ta/start", "it starts to sing．.", "it starts to sing．"); },
     DiagBlockMarkInText, "ta/start", 80},
    {"a choice line without a label",
     [] { replaceIn("ta/start", "English,en", "English,"); }, DiagChoiceNoLabel, "ta/start", 29},
    {"text outside any block",
     [] { replaceIn("ta/start", "#label language", "Language\n#label language"); },
     DiagStrayText, "ta/start", 25},
    {"a message without its period at the end of a file",
     [] { replaceIn("ta/chapter2", "#label again\n#reset\n", "#label again\n#reset\n@The end"); },
     DiagTextUnclosed, "ta/chapter2", 167},
    {"an unclosed quote", [] { replaceIn("ta/start", "#title \"Chapter 1: Dawn\"", "#title \"Chapter 1"); },
     DiagQuoteUnclosed, "ta/start", 40},
    {"bytes that are not UTF-8", [] { replaceIn("ta/start", "デモ", "\xff\xfe"); },
     DiagInvalidUtf8, "ta/start", 21},
    {"a textbox without four numbers",
     [] { replaceIn("ta/start", "#textbox 20,330,600,140", "#textbox 20,330,600"); },
     DiagTextboxArguments, "ta/start", 15},
    {"a mask neither on nor off", [] { replaceIn("ta/start", "#mask off", "#mask of"); },
     DiagOnOffArgument, "ta/start", 13},
    // Resources.
    {"a missing piece of music", [] { replaceIn("ta/start", "#music theme.ogg", "#music them.ogg"); },
     DiagMissingResource, "ta/start", 17},
    {"a picture that does not decode",
     [] {
       // The file has to exist, or the row would meet DiagMissingResource instead of a failed
       // decoding.
       writeFile("game/ga/broken.png", "not a picture");
       replaceIn("ta/start", "#bg dawn.png", "#bg broken.png");
     },
     DiagUndecodable, "ta/start", 41},
    {"a sound that does not decode",
     [] {
       // The content begins with the tag of a WAV file but has no sound behind it, so a look at
       // the first four bytes would not be enough to notice.
       writeFile("game/sa/broken.wav", "RIFF but no sound");
       replaceIn("ta/start", "#sound step.wav", "#sound broken.wav");
     },
     DiagUndecodable, "ta/start", 49},
    {"a picture with an alpha channel",
     [] {
       // This picture decodes, unlike the broken one above, so the row reaches the look at its
       // channels.
       writeFile("game/ga/alpha.png", rgbaPng());
       replaceIn("ta/start", "#bg dawn.png", "#bg alpha.png");
     },
     DiagAlphaChannel, "ta/start", 41},
    {"an animation frame without its picture",
     [] { replaceIn("ga/mio_blink.xml", "mio_closed.png", "mio_shut.png"); }, DiagMissingFrame,
     "ta/start", 50},
    // The configuration documents.
    {"a layer the engine skips",
     [] { replaceIn("ta/Layers.xml", "<priority>10</priority>", "<priority>-1</priority>"); },
     DiagLayerSkipped, "ta/Layers.xml", 0},
    {"a variable the engine skips",
     [] { replaceIn("ta/Variables.xml", "type=\"local\">lang", "type=\"locale\">lang"); },
     DiagVariableSkipped, "ta/Variables.xml", 5},
    {"a variable document that does not parse",
     [] { replaceIn("ta/Variables.xml", "</VariableList>", "</VariableLst>"); },
     DiagDocumentUnreadable, "ta/Variables.xml", 0},
    {"a comfort the engine does not know",
     [] { replaceIn("ta/Settings.xml", "</Settings>", "<Comforts><backlogg/></Comforts></Settings>"); },
     DiagSettingSkipped, "ta/Settings.xml", 37},
    {"a setting the engine ignores",
     [] { replaceIn("ta/Settings.xml", "<seveMax>8</seveMax>", "<seveMax>eight</seveMax>"); },
     DiagSettingSkipped, "ta/Settings.xml", 0},
};

class CheckPlantedFault : public ::testing::TestWithParam<PlantedFault> {};

// Runs once for each row on a fresh copy. The fault's finding only has to be among those reported:
// others may stand beside it, since one slip can bring several. The column is not compared.
TEST_P(CheckPlantedFault, IsNamedAtItsPlace) {
  const PlantedFault& fault = GetParam();
  copyDemo();
  fault.plant();
  CheckReport report;
  int status = checkGame("game", &report);
  bool found = false;
  for (const Finding& finding : report.findings) {
    found = found || (finding.code == fault.code && finding.file == fault.file &&
                      (fault.line == 0 || finding.line == fault.line));
  }
  EXPECT_TRUE(found) << "expected " << diagnosticId(fault.code) << " at " << fault.file << ":"
                     << fault.line << ", got:\n"
                     << allFindings(report);
  // An error has to give exactly 1. For a warning both 0 and 1 pass, because the same change may
  // also cause an error elsewhere, while 2, the status of a game that cannot start, fails in
  // either case.
  int expected = diagnosticSeverity(fault.code) == SeverityError ? 1 : 0;
  if (expected == 0) {
    // A warning alone never fails the check.
    EXPECT_LE(status, 1);
  } else {
    EXPECT_EQ(status, 1) << allFindings(report);
  }
}

// Names each test after its row, so that a failure tells which slip went unnoticed. GoogleTest
// takes letters, digits and underscores here, so "bytes that are not UTF-8" becomes
// "bytes_that_are_not_UTF_8". The names have to stay distinct after that: two rows that differ
// only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Demo, CheckPlantedFault, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<PlantedFault>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p) {
                             // The cast keeps bytes above 127 from reaching isalnum as negative
                             // values, for which it is undefined.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

// Status 2 is kept apart from the 1 of a game with errors: here the checker lacks the layers or
// the first scenario, and the report still has to name the reason.
TEST(CheckGameFolder, AGameThatCannotStartIsStatusTwo) {
  // Like a planted fault but without a place, since only the code is looked for.
  struct Case {
    const char* what;
    void (*plant)();
    int code;
  };
  // An absent Layers.xml and one whose root is never closed share a code. Removing the whole ta
  // folder takes Layers.xml with it, yet the missing scenario is the finding that has to be there.
  const Case cases[] = {
      {"no Layers.xml", [] { fs::remove("game/ta/Layers.xml"); }, DiagNoLayers},
      {"a Layers.xml that does not parse", [] { writeFile("game/ta/Layers.xml", "<LayerList>"); },
       DiagNoLayers},
      {"no start", [] { fs::remove("game/ta/start"); }, DiagNoScenario},
      {"no scenario archive", [] { fs::remove_all("game/ta"); }, DiagNoScenario},
  };
  for (const Case& c : cases) {
    // The cases share the expectations below, so the trace is what tells them apart in a failure.
    SCOPED_TRACE(c.what);
    // Clears the previous case's copy, which would make copyDemo throw. In the first round there
    // is nothing to remove, and remove_all accepts that.
    fs::remove_all("game");
    copyDemo();
    c.plant();
    CheckReport report;
    EXPECT_EQ(checkGame("game", &report), 2);
    // Stops the whole test, later cases included, when a status of 2 comes without an explanation.
    ASSERT_FALSE(report.findings.empty());
    bool found = false;
    for (const Finding& finding : report.findings) found = found || finding.code == c.code;
    EXPECT_TRUE(found) << allFindings(report);
  }
  // For a folder that does not exist only the status is fixed, not which finding explains it.
  CheckReport report;
  EXPECT_EQ(checkGame("no-such-folder", &report), 2);
}

// Compares both outputs with exact texts, so a change of spacing, field order or wording in either
// format shows up here.
TEST(CheckReportFormat, TextAndJsonNameTheSamePlace) {
  CheckReport report;
  addFinding(&report, DiagUnknownCommand, "ta/start", 3, 1, "unknown command \"bgg\"");
  // The message holds a byte that is not UTF-8 and a pair of quotes, the two things that the text
  // and JSON forms have to treat differently.
  addFinding(&report, DiagInvalidUtf8, "ta/start", 2, 7, "bad \xff byte \"quoted\"");
  sortFindings(&report);
  // The text form passes the odd byte and the quotes through unchanged. Severity and printed code
  // were not given to addFinding; they follow from the diagnostic's number.
  EXPECT_EQ(reportText(&report),
            "ta/start:2:7: error S113: bad \xff byte \"quoted\"\n"
            "ta/start:3:1: error C201: unknown command \"bgg\"\n");
  EXPECT_EQ(reportJson(&report),
            "{\"status\": 1, \"errors\": 2, \"warnings\": 0, \"findings\": [\n"
            "  {\"file\": \"ta/start\", \"line\": 2, \"column\": 7, \"severity\": \"error\", "
            "\"code\": \"S113\", \"message\": \"bad \\ufffd byte \\\"quoted\\\"\"},\n"
            "  {\"file\": \"ta/start\", \"line\": 3, \"column\": 1, \"severity\": \"error\", "
            "\"code\": \"C201\", \"message\": \"unknown command \\\"bgg\\\"\"}\n"
            "]}\n");
}

}  // namespace
