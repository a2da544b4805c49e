// The examples of the authoring guide (docs/examples) played through the scripted driver, as a
// reader would: each example game must show what the guide says it shows, and the guide must
// still hold the text of every example file, so that neither the guide nor the examples can
// drift from the engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "core/program.h"
#include "core/window_scale.h"
#include "play/play_driver.h"
#include "player/reader_comforts.h"
#include "player/scenario_task.h"
#include "presentation/text_box.h"
#include "script/containers.h"
#include "script/execution.h"
#include "script/script_context.h"
#include "support/files.h"
#include "support/images.h"

namespace {

// Plays small example games through a PlayDriver and compares what they show with a table of
// expected stops, then checks that the guide's text contains the example files. The table-driven
// test copies one game's folder into the working directory, starts a play and walks its stops in
// order, so each stop builds on the state the one before left behind. Separate tests cover state
// that outlives a play, in the global save file, and a save slot written and loaded through the
// menu. The examples and the guide are both found from one source root, taken from the environment
// or from this file's own path.
std::filesystem::path sourceDir() {
  const char* fromEnvironment = std::getenv("TIRNEL_SOURCE_DIR");
  // An empty variable counts as unset. The fallback climbs two directories from tests/player;
  // __FILE__ is the path the compiler was given, so a relative one is resolved against the current
  // directory at run time.
  if (fromEnvironment && *fromEnvironment) return fromEnvironment;
  return std::filesystem::path(__FILE__).parent_path() / ".." / "..";
}

std::filesystem::path examplesDir() { return sourceDir() / "docs" / "examples"; }

// One stop of a play: the keys pressed to reach it (each followed by a second of waiting, so
// that fades end), then what the stop shows. An empty expectation is not checked.
struct Stop {
  // The defaults let a table row end early: {{kSpace}, "Evening falls"} checks the message alone.
  // A row that needs a later field must fill the ones before it with {} or "", which count as not
  // checked.
  Stop(std::vector<SDLKey> keysPressed, std::string shownMessage,
       std::vector<std::string> shownChoices = {}, std::string shownCaption = {},
       std::function<void(PlayDriver&)> furtherCheck = {})
      : keys(std::move(keysPressed)),
        message(std::move(shownMessage)),
        choices(std::move(shownChoices)),
        caption(std::move(shownCaption)),
        check(std::move(furtherCheck)) {}
  std::vector<SDLKey> keys;
  std::string message;                     // the whole expanded message
  std::vector<std::string> choices;        // the visible choices, when a choice list is shown
  std::string caption;                     // the window caption
  std::function<void(PlayDriver&)> check;  // further checks of this stop
};

// The folder is a directory name under docs/examples and also supplies the test's name. All stops
// belong to a single play, so inserting or removing one changes the starting point of those after
// it.
struct Example {
  const char* folder;
  std::vector<Stop> stops;
};

// Looked up through the scenario on each call instead of being kept across key presses. The
// scenario must not be null, which the table-driven test asserts before its first stop.
ScriptContext* script(const PlayDriver& play) { return play.scenario()->script; }

int variable(const PlayDriver& play, const char* name) {
  return entryNumber(dictionaryFind(script(play)->variables, name, true));
}

// Copies the texts into strings of its own, so the comparison is by content and order.
std::vector<std::string> choices(const PlayDriver& play) {
  std::vector<std::string> texts;
  for (int i = 0; i < choiceCount(script(play)); ++i)
    texts.emplace_back(choiceText(script(play), i));
  return texts;
}

// Pixels are compared for exact equality, so these must match what the example games draw, and a
// pixel caught in the middle of a fade would not match.
constexpr Rgb kSky{0x20, 0x50, 0xa0};
constexpr Rgb kSun{0xe0, 0xc0, 0x40};
constexpr Rgb kNight{0x10, 0x20, 0x40};
constexpr Rgb kDay{0x80, 0xc0, 0xff};
constexpr Rgb kLampOn{0xff, 0xe0, 0x40};
constexpr Rgb kLampOff{0x60, 0x60, 0x60};

const SDLKey kSpace = SDLK_SPACE;

// In a freshly opened choice list the first Down lands on the first choice, so Down, Down, Return
// takes the second: "Sleepy" from "Happy" and "Sleepy". Down, Return takes the first, as in the
// pier example.
const Example kExamples[] = {
    {"first-game",
     {{{},
       "Hello! This is play number 1",
       {},
       "My First Game - Tirnel",
       [](PlayDriver& play) {
         // The probe at y 100 lies well above the text box, whose top is at 330, so the box cannot
         // cover it.
         EXPECT_EQ(play.screenPixel(300, 100), kSky);
         EXPECT_EQ(copyTextBoxRect(script(play)).y, 330);
       }},
      {{kSpace},
       "The sun comes up\nHow do you feel?",
       {},
       "",
       [](PlayDriver& play) { EXPECT_EQ(play.screenPixel(300, 100), kSun); }},
      {{kSpace}, "", {"Happy", "Sleepy"}},
      {{SDLK_DOWN, SDLK_DOWN, SDLK_RETURN},
       "You close your eyes again (mood 2)",
       {},
       "",
       [](PlayDriver& play) { EXPECT_EQ(play.screenPixel(300, 100), kSky); }},
      {{kSpace}, "The end - press Escape for the menu"}}},
    {"expressions",
     {{{}, "1+2*3 gives 7 and (1+2)*3 gives 9"},
      {{kSpace}, "1+2<4 gives 2 (the comparison binds tighter)"},
      {{kSpace}, "x<6&&x>4 gives 0 but (x<6)&&(x>4) gives 1"},
      {{kSpace}, "3*-2 gives [] and 3*(0-2) gives -6"},
      {{kSpace}, "(5) gives [] and -7%3 gives [] but (0-7)%3 gives -1"},
      {{kSpace}, "1=1 gives 1, 1==1 gives [], 7/0 gives []"},
      {{kSpace}, "Blanks are left out here: 6"},
      {{kSpace}, "rand(1)+5 gives 0 but 5+rand(1) gives 5"},
      {{kSpace},
       "",
       {},
       "",
       [](PlayDriver& play) {
         // The roll differs from play to play, so only its range is checked. regex_match must
         // cover the whole message, so a 0, a 7 or trailing text fails.
         EXPECT_TRUE(std::regex_match(messageText(script(play)), std::regex("A die shows [1-6]")))
             << messageText(script(play));
       }}}},
    {"text-expansion",
     {{{}, "Score: 15, $5 off, 100% sure"},
      {{kSpace}, "Unknown names give nothing: [] []"},
      {{kSpace}, "You are in Chapter One"},
      {{kSpace}, "Now: Chapter One, part two"},
      {{kSpace},
       "",
       {},
       "",
       [](PlayDriver& play) {
         // The clock is not fixed, so only the shape of the date and time is checked.
         EXPECT_TRUE(std::regex_match(messageText(script(play)),
                                      std::regex("Today is 2\\d{3}-\\d\\d-\\d\\d, "
                                                 "\\d\\d:\\d\\d:\\d\\d")))
             << messageText(script(play));
       }}}},
    {"variables",
     {{{}, "Coins: 6"},
      {{kSpace}, "Coins: 12, visit number 1"},
      {{kSpace},
       "You are rich",
       {},
       "",
       [](PlayDriver& play) { EXPECT_EQ(variable(play, "coins"), 12); }},
      {{kSpace}, "The end"}}},
    {"choices",
     {{{}, "Which door?"},
      {{kSpace}, "", {"Left door", "Gold door"}},
      {{SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}, "The gold door opens"}}},
    {"scenes",
     {{{},
       "A lamp blinks in the night",
       {},
       "Scenes - Tirnel",
       [](PlayDriver& play) {
         // This corner is far from the lamp probed at (320, 150), so it tells the background apart
         // whatever phase the lamp is in.
         EXPECT_EQ(play.screenPixel(630, 470), kNight);
         // The lamp stays on for 500 ms, then goes off for 500 or 1500 ms.
         Rgb first = play.screenPixel(320, 150);
         EXPECT_TRUE(first == kLampOn || first == kLampOff);
         bool changed = false;
         // Eight steps of 250 ms cover 2000 ms, more than the longest dark phase of 1500 ms. Each
         // step is shorter than the shortest phase of 500 ms, so a change cannot slip by between
         // two readings.
         for (int step = 0; step < 8 && !changed; ++step) {
           play.wait(250);
           changed = play.screenPixel(320, 150) != first;
         }
         EXPECT_TRUE(changed) << "the lamp never blinked";
       }},
      {{kSpace},
       "The mask hides every layer - only this text shows",
       {},
       "",
       [](PlayDriver& play) {
         // The same corner was kNight at the stop before, so black means the mask covers the
         // background too. The extra parentheses keep the preprocessor from splitting the commas
         // in the braces into more macro arguments.
         EXPECT_EQ(play.screenPixel(630, 470), (Rgb{0, 0, 0}));
       }},
      {{kSpace},
       "Day: the new background took the lamp away",
       {},
       "",
       [](PlayDriver& play) {
         // A lamp still drawn here would show kLampOn or kLampOff; the same colour at both probes
         // means that only the background is left.
         EXPECT_EQ(play.screenPixel(320, 150), kDay);
         EXPECT_EQ(play.screenPixel(630, 470), kDay);
       }},
      {{kSpace},
       "The message window is now at the top, and translucent",
       {},
       "",
       [](PlayDriver& play) {
         EXPECT_EQ(play.scenario()->messageBox->y, 20);
         EXPECT_EQ(play.scenario()->messageBox->height, 100);
         EXPECT_EQ(play.scenario()->messageBox->translucent, 1);
       }},
      {{kSpace},
       "In the file second, from its label middle",
       {},
       "Scenes, part two - Tirnel",
       [](PlayDriver& play) { EXPECT_STREQ(script(play)->fileName, "second"); }},
      {{kSpace},
       "A lamp blinks in the night",
       {},
       "Scenes - Tirnel",
       [](PlayDriver& play) {
         // The message and caption equal those of the first stop; the file name and the night
         // background confirm that the scene itself is back.
         EXPECT_STREQ(script(play)->fileName, "start");
         EXPECT_EQ(play.screenPixel(630, 470), kNight);
       }}}},
    {"comforts",
     {{{},
       "The tide comes in slowly",
       {},
       "",
       [](PlayDriver& play) {
         // A failed ASSERT returns from this lambda only, and the test goes on with the next stop.
         ASSERT_NE(readerComforts(play.scenario()), nullptr);
         EXPECT_EQ(displaySurface()->w, 1280);
       }},
      {{kSpace}, "Gulls circle over the harbour"},
      {{kSpace}, "", {"Walk to the pier", "Stay on the beach"}},
      {{SDLK_DOWN, SDLK_RETURN},
       "The boards of the pier creak",
       {},
       "",
       [](PlayDriver& play) {
         play.press(SDLK_PAGEUP);
         const StringList* lines = readerComforts(play.scenario())->backlog.lines;
         std::vector<std::string> texts;
         for (int i = 0; i < stringListCount(lines); ++i)
           texts.emplace_back(stringListGet(lines, i));
         // A line holding one blank separates the entries, and the choice taken is kept with "> "
         // before it. The choice not taken, "Stay on the beach", leaves no line.
         EXPECT_EQ(texts, (std::vector<std::string>{
                              "The tide comes in slowly", " ", "Gulls circle over the harbour", " ",
                              "> Walk to the pier", " ", "The boards of the pier creak"}));
         // Leaves the backlog, so that the next stop's F5 reaches the play itself.
         play.press(SDLK_ESCAPE);
       }},
      {{SDLK_F5},
       "The boards of the pier creak",
       {},
       "",
       [](PlayDriver&) { EXPECT_TRUE(fileExists("QuickSave.xml")); }},
      {{kSpace}, "Evening falls"},
      {{SDLK_F9}, "The boards of the pier creak"}}},
};

// Copies the example game into the test's working directory.
void copyExample(const char* folder) {
  // Copies the folder's contents, not the folder itself. Without an overwrite option the copy
  // throws when a file already exists, so a test can copy an example only once into the same
  // directory.
  std::filesystem::copy(examplesDir() / folder, ".", std::filesystem::copy_options::recursive);
}

// The examples play on a screen with room for every window scale, as the guide assumes.
bool roomyScreen(UsableArea* area) {
  *area = {0, 0, 2048, 1536, 0, 0, 0, 0};
  return true;
}

// The screen function is set outside the fixture and would outlast it, so TearDown clears it for
// later tests. SetUp runs before the test body, so the stub is in place when the play starts.
class AuthoringExamples : public ::testing::TestWithParam<Example> {
 protected:
  void SetUp() override { setUsableAreaFunction(roomyScreen); }
  void TearDown() override { setUsableAreaFunction(nullptr); }
};

TEST_P(AuthoringExamples, PlayAsTheGuideSays) {
  const Example& example = GetParam();
  copyExample(example.folder);
  PlayDriver play;
  ASSERT_TRUE(play.start());
  ASSERT_NE(play.scenario(), nullptr);
  play.wait(1000);
  for (size_t i = 0; i < example.stops.size(); ++i) {
    const Stop& stop = example.stops[i];
    SCOPED_TRACE("stop " + std::to_string(i));
    // The keys of a stop go in one after another with no wait added between them; the single wait
    // follows the last key.
    for (SDLKey key : stop.keys) play.press(key);
    play.wait(1000);
    if (!stop.message.empty()) {
      EXPECT_EQ(messageText(script(play)), stop.message);
    }
    if (!stop.choices.empty()) {
      EXPECT_EQ(script(play)->messageKind, MessageSelect);
      EXPECT_EQ(choices(play), stop.choices);
    }
    if (!stop.caption.empty()) {
      EXPECT_EQ(play.caption(), stop.caption);
    }
    // An empty std::function tests false here; calling it would throw.
    if (stop.check) stop.check(play);
  }
  play.quit();
}

INSTANTIATE_TEST_SUITE_P(Guide, AuthoringExamples, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<Example>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "first-game" becomes "firstgame". The names must stay
                           // distinct once the hyphens are gone.
                           std::string name = info.param.folder;
                           std::erase(name, '-');
                           return name;
                         });

// The global variable of the variables example is kept in GlobalSave.xml between plays, and
// the second play counts on from it.
TEST(AuthoringExamplesGlobals, AGlobalSurvivesBetweenPlays) {
  // Copied once, before the loop, so the second play finds the GlobalSave.xml that the first one
  // left.
  copyExample("variables");
  for (int visit = 1; visit <= 2; ++visit) {
    // A new driver for each visit, so the count has to come back from the file: visit 1 leaves 1
    // there, and visit 2 shows and stores 2.
    PlayDriver play;
    ASSERT_TRUE(play.start());
    play.wait(1000);
    play.press(SDLK_SPACE);
    play.wait(1000);
    EXPECT_EQ(std::string(messageText(script(play))),
              "Coins: 12, visit number " + std::to_string(visit));
    play.quit();
    EXPECT_NE(readFile("GlobalSave.xml")
                  .find("<variable name=\"visits\">" + std::to_string(visit) + "</variable>"),
              std::string::npos)
        << readFile("GlobalSave.xml");
  }
}

// The saves example: the menu saves the first stop into slot 0 under the save-name template,
// and loading that slot later brings its message and its variable back.
TEST(AuthoringExamplesSaves, SaveAndLoadASlot) {
  copyExample("saves");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.wait(1000);
  ASSERT_EQ(std::string(messageText(script(play))), "At the well, depth 3");
  // Entries count from 0 and the first Down lands on entry 0, hence the <= : entry 0 (save) takes
  // one Down, entry 1 (load) takes two.
  auto openMenuEntry = [&play](int entry) {
    play.press(SDLK_ESCAPE);
    play.wait(1000);
    for (int down = 0; down <= entry; ++down) play.press(SDLK_DOWN);
    play.press(SDLK_RETURN);
    play.frames(1);
  };
  // One Down reaches the first slot, slot 0, and Return takes it. The two Escapes, a frame apart,
  // then back out of the slot list and the menu.
  auto takeSlotAndClose = [&play] {
    play.press(SDLK_DOWN);
    play.press(SDLK_RETURN);
    play.frames(1);
    play.press(SDLK_ESCAPE);
    play.frames(1);
    play.press(SDLK_ESCAPE);
    play.wait(1000);
  };
  openMenuEntry(0);
  ASSERT_EQ(play.scenario()->menuBox->lineCount, 2);  // seveMax
  takeSlotAndClose();
  ASSERT_TRUE(fileExists("LocalSave00.xml"));
  EXPECT_FALSE(fileExists("LocalSave01.xml"));
  EXPECT_NE(readFile("LocalSave00.xml").find("The Well at depth 3"), std::string::npos)
      << readFile("LocalSave00.xml");

  // Moves past the saved point, taking the depth from 3 to 9; otherwise a load that did nothing
  // would pass the checks below.
  play.press(SDLK_SPACE);
  play.wait(1000);
  EXPECT_EQ(std::string(messageText(script(play))), "Deeper, depth 9");
  openMenuEntry(1);
  takeSlotAndClose();
  EXPECT_EQ(std::string(messageText(script(play))), "At the well, depth 3");
  EXPECT_EQ(variable(play, "depth"), 3);
  play.quit();
}

// Every example file is shown in the guide, character for character.
TEST(AuthoringExamplesGuide, ShowsEveryExampleFileVerbatim) {
  std::string guide = readFile((sourceDir() / "docs" / "authoring.md").string());
  ASSERT_FALSE(guide.empty());
  int shown = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(examplesDir())) {
    if (!entry.is_regular_file()) continue;
    std::string name = entry.path().filename().string();
    std::string extension = entry.path().extension().string();
    // Scenario files carry no extension and count only when they sit directly in a directory named
    // "ta"; other files are skipped unless they end in .xml.
    bool scenario = entry.path().parent_path().filename() == "ta" && extension.empty();
    if (extension != ".xml" && !scenario) continue;
    std::string relative = std::filesystem::relative(entry.path(), examplesDir()).string();
    // The guide must hold both the file's path and its full text, so editing an example means
    // editing the guide to match, blanks and line ends included.
    EXPECT_NE(guide.find("docs/examples/" + relative), std::string::npos) << relative;
    EXPECT_NE(guide.find(readFile(entry.path().string())), std::string::npos) << relative;
    ++shown;
  }
  // Keeps the test from passing when the loop finds few files or none. Adding examples needs no
  // change here, but removing some may.
  EXPECT_GE(shown, 20);
}

}  // namespace
