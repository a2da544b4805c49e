// Whole small games played through the scripted driver: the real start-up, frames and
// shutdown, with keys and clicks injected between frames.
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/engine_alloc.h"
#include "core/engine_context.h"
#include "core/scheduler.h"
#include "play/play_driver.h"
#include "player/scenario_task.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"
#include "script/containers.h"
#include "script/execution.h"
#include "script/layer_definitions.h"
#include "script/script_context.h"
#include "script/text_buffer.h"
#include "support/files.h"
#include "support/images.h"

#include "reader_steps.h"

namespace {

// Plays small written games from start-up to exit and checks what the reader would see and what
// lands on disk. A test writes its game files first, then starts a PlayDriver, which reads them,
// injects keys, clicks and frames, and compares the message, the cursor, the layers, single pixels
// or a save file. The helpers reach through the driver into the running scenario, so they hold
// only while one is running. Later tests build on the same layers and choice text to cover saving,
// loading, short memory and long loops.
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlack{0, 0, 0};

// The positions make single pixels telling: chara fills x 600 to 639 and y 440 to 479, so (620,
// 460) shows the character or what lies under it, while (5, 470) shows only the background. Since
// bg clears the layers above it, each new background also removes the character. The ghost layer
// with priority 300 is never made, which several tests rely on.
const char* kLayers = R"(<?xml version="1.0"?>
<LayerList>
  <Layer><name>bg</name><isClearUpperLayer>true</isClearUpperLayer><priority>0</priority>
    <x>0</x><y>0</y><width>640</width><height>480</height></Layer>
  <Layer><name>chara</name><priority>10</priority>
    <x>600</x><y>440</y><width>40</width><height>40</height></Layer>
  <Layer><name>ghost</name><priority>300</priority>
    <x>0</x><y>0</y><width>640</width><height>480</height></Layer>
</LayerList>
)";

// A reset puts score back to 0, while plays survives it and is written to GlobalSave.xml. The two
// reset tests differ by which of these variables they branch on.
const char* kVariables = R"(<?xml version="1.0"?>
<VariableList>
  <variable type="local">score</variable>
  <variable type="global">plays</variable>
</VariableList>
)";

// Writes a game with the standard layers and images and the given scenario "start".
void writeGame(const std::string& start) {
  writeFile("ta/Layers.xml", kLayers);
  writeFile("ta/Variables.xml", kVariables);
  writeFile("ta/start", start);
  writeFile("ga/red.bmp", solidBmp(640, 480, kRed));
  writeFile("ga/blue.bmp", solidBmp(640, 480, kBlue));
  writeFile("ga/green.bmp", solidBmp(40, 40, kGreen));
  writeFile("ma/placeholder", "not music");
  // The mix test names this entry in a #sound command. Its content is plain text, so the story has
  // to go on without a playable sound.
  writeFile("sa/placeholder", "not a sound");
}

// Needs a running scenario: with no scenario archive play.scenario() is null, and this must not be
// called.
std::string message(const PlayDriver& play) { return messageText(play.scenario()->script); }

TextBox* messageBox(const PlayDriver& play) { return play.scenario()->messageBox; }

// The y coordinate of the middle of line i of a box.
int lineMiddle(const TextBox* box, int i) {
  int top = box->y;
  for (int j = 0; j < i; ++j) top += box->lines[j]->h;
  return top + box->lines[i]->h / 2;
}

// There are four stops: the one shown at the start and three to advance to. Only the first two
// change the background, and the message text comes back without the @ and the closing full stop.
const char* kThreeStops = "#bg red.bmp\n@One.\n#bg blue.bmp\n@Two.\n@Three.\n@Four.\n";

TEST(ScenarioPlay, ShowsTheFirstStopAndAdvancesWithSpaceReturnAndClick) {
  writeGame(kThreeStops);
  PlayDriver play;
  ASSERT_TRUE(play.start());
  ASSERT_NE(play.scenario(), nullptr);
  EXPECT_EQ(message(play), "One");
  EXPECT_EQ(play.screenPixel(5, 470), kRed);
  EXPECT_EQ(play.windowPixel(5, 470), kRed);
  EXPECT_GT(messageBox(play)->lineCount, 0);

  // The message is already the new one when press returns, but the new background is looked for
  // only after one more frame.
  play.press(SDLK_SPACE);
  EXPECT_EQ(message(play), "Two");
  play.frames(1);
  EXPECT_EQ(play.screenPixel(5, 470), kBlue);
  EXPECT_EQ(play.windowPixel(5, 470), kBlue);

  play.press(SDLK_RETURN);
  EXPECT_EQ(message(play), "Three");
  play.click(320, 240);
  EXPECT_EQ(message(play), "Four");
  // Keys without a meaning while reading change nothing.
  play.press(SDLK_a);
  play.press(SDLK_LEFT);
  EXPECT_EQ(message(play), "Four");
}

TEST(ScenarioPlay, ShiftReadsOnOneStopPerFrameAndKeepsTheMenuShut) {
  writeGame(kThreeStops);
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.hold(KMOD_LSHIFT);
  // One frame with Shift held takes one stop, from One to Two. The Escape press below runs a frame
  // of its own, so it moves on to Three instead of opening the menu.
  play.frames(1);
  EXPECT_EQ(message(play), "Two");
  play.press(SDLK_ESCAPE, KMOD_LSHIFT);
  EXPECT_EQ(message(play), "Three");
  play.frames(1);
  EXPECT_EQ(message(play), "Four");
  play.hold(KMOD_NONE);
  play.frames(3);
  EXPECT_EQ(message(play), "Four");
}

TEST(ScenarioPlay, ABlockEndingWithMixContinuesWhenTheFadeEnds) {
  // The block has no stop after #mix, so the story halts on the fade itself. The old message stays
  // until the transition is over, and then #sound and @After run with no key pressed.
  writeGame("#bg red.bmp\n@Before.\n#bg blue.bmp\n#mix\n#sound placeholder\n@After.\n");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.press(SDLK_SPACE);
  LayerManager* manager = static_cast<LayerManager*>(engineGet(EngineSlotLayerManager));
  ASSERT_TRUE(isTransitionActive(manager));
  EXPECT_EQ(message(play), "Before");
  play.wait(1000);
  EXPECT_FALSE(isTransitionActive(manager));
  EXPECT_EQ(message(play), "After");
  play.frames(2);
  EXPECT_EQ(play.screenPixel(5, 470), kBlue);
}

// Each line between the two ! marks is a text and the label it leads to, giving the indices 0
// North, 1 East and 2 West. The north and east branches jump over the rest; west needs no jump
// because it runs straight into the end label.
const char* kChoices =
    "@Pick.\n"
    "!\n"
    "North,north\n"
    "East,east\n"
    "West,west\n"
    "!\n"
    "#label north\n@Went north.\n#jamp end\n"
    "#label east\n@Went east.\n#jamp end\n"
    "#label west\n@Went west.\n"
    "#label end\n@End.\n";

// Plays up to the choice list.
void reachChoices(PlayDriver& play) {
  // The caller passes a driver that is not started yet, since the files must exist before start. A
  // failed ASSERT leaves only this helper, not the test that called it.
  writeGame(kChoices);
  ASSERT_TRUE(play.start());
  play.press(SDLK_SPACE);
  // The list takes over the message box, one line per choice, while the message itself remains
  // "Pick". A cursor of -1 means that nothing is highlighted.
  ASSERT_EQ(messageBox(play)->lineCount, 3);
  ASSERT_EQ(play.scenario()->choiceCursor, -1);
}

TEST(ScenarioChoice, UpFromNothingTakesTheLastAndDownTheFirstWithWrapAround) {
  PlayDriver play;
  reachChoices(play);
  play.press(SDLK_UP);
  EXPECT_EQ(play.scenario()->choiceCursor, 2);
  // The cursor of the scenario decides what Return takes, and the highlight of the box is what the
  // reader sees, so the two must move together.
  EXPECT_EQ(messageBox(play)->highlight, 2);
  play.press(SDLK_DOWN);
  EXPECT_EQ(play.scenario()->choiceCursor, 0);
  play.press(SDLK_UP);
  EXPECT_EQ(play.scenario()->choiceCursor, 2);
  // Ctrl+N acts as Down and Ctrl+P as Up, with either Ctrl key. From index 2 the first Ctrl+N
  // wraps to 0, the second goes to 1, and Ctrl+P returns to 0.
  play.press(SDLK_n, KMOD_LCTRL);
  EXPECT_EQ(play.scenario()->choiceCursor, 0);
  play.press(SDLK_n, KMOD_RCTRL);
  EXPECT_EQ(play.scenario()->choiceCursor, 1);
  play.press(SDLK_p, KMOD_LCTRL);
  EXPECT_EQ(play.scenario()->choiceCursor, 0);
  play.press(SDLK_DOWN);
  // Ctrl+M acts as Return. The Down before it moved the cursor from 0 to 1, so East is taken.
  play.press(SDLK_m, KMOD_LCTRL);
  EXPECT_EQ(message(play), "Went east");
  play.press(SDLK_SPACE);
  EXPECT_EQ(message(play), "End");
}

TEST(ScenarioChoice, DownFromNothingTakesTheFirst) {
  PlayDriver play;
  reachChoices(play);
  play.press(SDLK_DOWN);
  EXPECT_EQ(play.scenario()->choiceCursor, 0);
  play.press(SDLK_RETURN);
  EXPECT_EQ(message(play), "Went north");
}

TEST(ScenarioChoice, ReturnWithNothingHighlightedDoesNothing) {
  PlayDriver play;
  reachChoices(play);
  // With the cursor at -1 there is no entry to take, so neither Return nor Space may close the
  // list or run the story on.
  play.press(SDLK_RETURN);
  play.press(SDLK_SPACE);
  EXPECT_EQ(message(play), "Pick");
  EXPECT_EQ(messageBox(play)->lineCount, 3);
}

TEST(ScenarioChoice, PointerHighlightsAndAMissKeepsTheHighlight) {
  PlayDriver play;
  reachChoices(play);
  TextBox* box = messageBox(play);
  play.move(5, lineMiddle(box, 1));
  EXPECT_EQ(play.scenario()->choiceCursor, 1);
  EXPECT_EQ(box->highlight, 1);
  // This point is far from the three lines at the top. Moving there keeps the last highlight, so
  // the keyboard can go on from it; a click there clears it instead, as a later test shows.
  play.move(630, 470);
  EXPECT_EQ(play.scenario()->choiceCursor, 1);
  EXPECT_EQ(box->highlight, 1);
}

TEST(ScenarioChoice, AClickOnALineTakesItAtOnce) {
  PlayDriver play;
  reachChoices(play);
  // No move comes before the click, so the click must find the line under it by itself and not
  // depend on an earlier highlight.
  play.click(5, lineMiddle(messageBox(play), 2));
  EXPECT_EQ(message(play), "Went west");
}

TEST(ScenarioChoice, AClickBesideTheListClearsTheHighlight) {
  PlayDriver play;
  reachChoices(play);
  play.press(SDLK_DOWN);
  play.click(630, 470);
  EXPECT_EQ(play.scenario()->choiceCursor, -1);
  EXPECT_EQ(messageBox(play)->highlight, -1);
  EXPECT_EQ(message(play), "Pick");
}

TEST(ScenarioChoice, AnEmptyListWaitsAndReturnLeadsNowhere) {
  // The part before the colon is a condition. The variable zero is not declared and the comparison
  // comes out false, so the only entry is left out and the list is empty.
  writeGame("@Pick.\n!\nzero>0:Hidden,nowhere\n!\n@After.\n");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.press(SDLK_SPACE);
  EXPECT_EQ(messageBox(play)->lineCount, 0);
  play.press(SDLK_DOWN);
  EXPECT_EQ(play.scenario()->choiceCursor, 0);
  play.press(SDLK_RETURN);
  play.click(5, 5);
  EXPECT_EQ(message(play), "Pick");
  EXPECT_EQ(messageBox(play)->lineCount, 0);
}

TEST(ScenarioPlay, AfterTheLastStatementInputChangesNothing) {
  writeGame("#bg red.bmp\n@Only.\n");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.press(SDLK_SPACE);
  play.frames(2);
  // The first Space runs the story off its end, so the picture and line count are noted after it.
  // The later input is compared with that state, not with the first stop.
  Rgb before = play.screenPixel(5, 5);
  int lines = messageBox(play)->lineCount;
  for (int i = 0; i < 3; ++i) play.press(SDLK_SPACE);
  play.click(100, 100);
  play.frames(2);
  EXPECT_EQ(message(play), "Only");
  EXPECT_EQ(play.screenPixel(5, 5), before);
  EXPECT_EQ(messageBox(play)->lineCount, lines);
}

TEST(ScenarioPlay, TitleSetsTheCaption) {
  writeGame("@Start.\n#title \"Chapter 1\"\n@Next.\n");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  // The fixed ending is there even before any #title, which leaves a caption that begins with a
  // space. After the command the title stands in front of it without its quotes.
  EXPECT_EQ(play.caption(), " - Tirnel");
  play.press(SDLK_SPACE);
  EXPECT_EQ(play.caption(), "Chapter 1 - Tirnel");
}

TEST(ScenarioPlay, ResetClearsEveryLayerAndRestarts) {
  // The first line would jump to the second stop if score kept its 1, so seeing "First" again
  // proves that the local variable was reset.
  writeGame(
      "#ifjamp score>0,second\n"
      "#bg blue.bmp\n#chara green.bmp\n@First.\n"
      "#variable score=1\n#reset\n"
      "#label second\n@Second.\n");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.frames(1);
  EXPECT_EQ(play.screenPixel(620, 460), kGreen);
  EXPECT_EQ(play.screenPixel(5, 5), kBlue);
  play.press(SDLK_SPACE);
  // The reset sets the local variable back to 0, so the restart shows the first stop again,
  // after the layers were emptied by the reset's own commands.
  EXPECT_EQ(message(play), "First");
  ScriptContext* script = play.scenario()->script;
  // The reset puts one command with an empty argument per layer definition in front of the block,
  // then music and sound. Three layers take indices 0 to 2, so music is at 3, sound at 4, and
  // there are at least 5 commands. The count is asserted first because the checks below index into
  // the block.
  ASSERT_GE(blockCount(script), 5);
  EXPECT_STREQ(blockCommandName(script, 0), "bg");
  EXPECT_STREQ(blockArgument(script, 0), "");
  EXPECT_STREQ(blockCommandName(script, 3), "music");
  EXPECT_STREQ(blockCommandName(script, 4), "sound");
}

TEST(ScenarioPlay, ResetEmptiesTheLayersOnScreen) {
  // Here the branch is on the global plays, which is still 1 after the reset. The restart jumps
  // past both pictures, so nothing paints over the emptied layers and black shows through.
  writeGame(
      "#ifjamp plays>0,after\n#bg blue.bmp\n#chara green.bmp\n@First.\n"
      "#variable plays=1\n#reset\n#label after\n@After.\n");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.frames(1);
  EXPECT_EQ(play.screenPixel(620, 460), kGreen);
  play.press(SDLK_SPACE);
  play.frames(2);
  EXPECT_EQ(message(play), "After");
  EXPECT_EQ(play.screenPixel(620, 460), kBlack);
  EXPECT_EQ(play.screenPixel(300, 400), kBlack);
}

TEST(ScenarioPlay, TheGlobalSaveIsWrittenAtExit) {
  writeGame("#variable plays=plays+1\n@Hello.\n");
  {
    PlayDriver play;
    ASSERT_TRUE(play.start());
    // The file is written during the shutdown, so it can be read only after quit. The local score
    // does not appear in it.
    play.quit();
  }
  EXPECT_EQ(readFile("GlobalSave.xml"),
            "<?xml version=\"1.0\"?>\n"
            "<GlobalSave><VariableList><variable name=\"plays\">1</variable></VariableList>"
            "</GlobalSave>\n");
}

// The layer of that name in the scenario's table, or null.
Layer* layerNamed(const PlayDriver& play, const char* name) {
  // A layer that was refused has no entry at all, so null here means that it was never made.
  DictionaryEntry* entry = dictionaryFind(play.scenario()->layers, name, true);
  return entry ? static_cast<Layer*>(entryPointer(entry)) : nullptr;
}

TEST(ScenarioStart, MakesOneLayerPerDefinitionAndBothBoxes) {
  // The second layer's numbers lie outside 16 bits: 65546 and -65526 wrap to 10, 65576 and
  // 131112 to 40.
  writeFile("ta/Layers.xml",
            "<LayerList>"
            "<Layer><name>bg</name><isUpdateLowerLayer>true</isUpdateLowerLayer>"
            "<priority>0</priority><x>0</x><y>0</y><width>640</width><height>480</height></Layer>"
            "<Layer><name>ghost</name><priority>300</priority><x>0</x><y>0</y>"
            "<width>1</width><height>1</height></Layer>"
            "<Layer><name>wide</name><isClearUpperLayer>true</isClearUpperLayer>"
            "<updateFromPriority>0</updateFromPriority><priority>7</priority>"
            "<x>65546</x><y>-65526</y><width>65576</width><height>131112</height></Layer>"
            "</LayerList>");
  writeFile("ta/start", "@Hello.\n");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  ScenarioTask* data = play.scenario();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->choiceCursor, -1);
  EXPECT_EQ(data->menuCursor, -1);
  // The table has a fixed size of 50 whatever the number of definitions; only entryCount follows
  // the layers that were made.
  EXPECT_EQ(data->layers->bucketCount, 50);
  EXPECT_EQ(data->layers->entryCapacity, 50);
  EXPECT_EQ(data->layers->entryCount, 2);  // the refused layer has no entry
  EXPECT_EQ(dictionaryFind(data->layers, "ghost", true), nullptr);
  ASSERT_NE(data->slotName, nullptr);
  EXPECT_STREQ(textBufferData(data->slotName), "");

  Layer* bg = layerNamed(play, "bg");
  ASSERT_NE(bg, nullptr);
  EXPECT_TRUE(bg->isUpdateLowerLayer);
  EXPECT_FALSE(bg->isClearUpperLayer);
  // A missing element gives -1, which keeps it apart from a written 0, as the wide layer has
  // below.
  EXPECT_EQ(bg->updateFromPriority, -1);
  EXPECT_EQ(bg->width, 640);
  Layer* wide = layerNamed(play, "wide");
  ASSERT_NE(wide, nullptr);
  EXPECT_FALSE(wide->isUpdateLowerLayer);
  EXPECT_TRUE(wide->isClearUpperLayer);
  EXPECT_EQ(wide->priority, 7);
  EXPECT_EQ(wide->updateFromPriority, 0);
  // 65546 - 65536 = 10 and -65526 + 65536 = 10. The height goes round twice: 131112 - 2 * 65536 =
  // 40.
  EXPECT_EQ(wide->x, 10);
  EXPECT_EQ(wide->y, 10);
  EXPECT_EQ(wide->width, 40);
  EXPECT_EQ(wide->height, 40);

  const TextBox* box = data->messageBox;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ((std::vector<int>{box->x, box->y, box->width, box->height, box->hidden}),
            (std::vector<int>{0, 0, 640, 480, 0}));
  const TextBox* menu = data->menuBox;
  ASSERT_NE(menu, nullptr);
  // The last number is the hidden flag: the menu box exists from the start but stays out of sight
  // until the menu opens, while the message box is visible at once.
  EXPECT_EQ((std::vector<int>{menu->x, menu->y, menu->width, menu->height, menu->hidden}),
            (std::vector<int>{10, 10, 450, 400, 1}));
}

TEST(ScenarioStart, GlobalsChangedBeforeTheFirstStopAreReadAgainFromTheSave) {
  writeGame("#variable plays=plays+1\n@Hello.\n");
  writeFile("GlobalSave.xml",
            "<?xml version=\"1.0\"?>\n<GlobalSave><VariableList>"
            "<variable name=\"plays\">5</variable></VariableList></GlobalSave>\n");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  DictionaryEntry* plays = dictionaryFind(play.scenario()->script->variables, "plays", true);
  ASSERT_NE(plays, nullptr);
  // The script raised the 5 to 6 on its way to the first stop, but the save is read again after
  // that and puts 5 back. Without a save file the raised value stands, as the exit test above
  // shows with 1.
  EXPECT_EQ(entryNumber(plays), 5);
  play.quit();
  EXPECT_NE(readFile("GlobalSave.xml").find(">5</variable>"), std::string::npos);
}

// The active scenario task (priority 2), or null.
Task* scenarioTask() {
  for (Task* task = scheduler()->head; task; task = task->next) {
    // The state is checked as well as the priority, so a task that was already ended is not
    // returned.
    if (task->state == TaskActive && task->priority == 2) return task;
  }
  return nullptr;
}

TEST(ScenarioStart, ShortMemoryEndsTheTaskOrLeavesAWholeScenario) {
  writeGame(kChoices);
  PlayDriver play;
  ASSERT_TRUE(play.start());
  Task* head = scheduler()->head;
  // The running scenario is ended first, and a frame is run, so that startScenario can be called
  // alone and its allocations counted.
  endTask(scenarioTask());
  play.frames(1);
  long before = allocationCount();
  startScenario(head);
  // A start without failures gives the number of allocations, which is the range of the loop
  // below: each of them from the first to the last fails once.
  long needed = allocationCount() - before;
  ASSERT_NE(scenarioTask(), nullptr);
  endTask(scenarioTask());
  play.frames(1);
  // Fail each allocation of the start in turn: the task either ended with nothing left of
  // it, or it holds everything it needs and plays.
  for (long nth = 1; nth <= needed; ++nth) {
    failAllocation(nth);
    startScenario(head);
    // Zero turns the failing off before the checks, because the checks and the play allocate too.
    failAllocation(0);
    Task* task = scenarioTask();
    // An ended task is an allowed outcome and leaves nothing to examine.
    if (!task) continue;
    auto* data = static_cast<ScenarioTask*>(task->userData);
    ASSERT_NE(data, nullptr) << nth;
    EXPECT_TRUE(data->script && data->layers && data->slotName) << nth;
    play.press(SDLK_SPACE);
    EXPECT_EQ(message(play), "Pick") << nth;
    endTask(task);
    // This frame after endTask lets the scheduler finish with the task before the next start.
    play.frames(1);
  }
}

TEST(ScenarioPlay, ALayerThatCouldNotBeMadeIgnoresItsCommand) {
  // The ghost layer would cover the whole screen above bg. If its command had drawn anything, the
  // pixel would be blue instead of red.
  writeGame("#bg red.bmp\n#ghost blue.bmp\n@Shown.\n");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.frames(1);
  EXPECT_EQ(message(play), "Shown");
  EXPECT_EQ(play.screenPixel(5, 5), kRed);
}

TEST(ScenarioPlay, NoScenarioArchiveRunsFramesWithoutAScenario) {
  PlayDriver play;
  ASSERT_TRUE(play.start());
  // With no scenario files the start succeeds but there is no scenario, so keys have nothing to
  // act on. For the same reason the exit writes no global save.
  EXPECT_EQ(play.scenario(), nullptr);
  play.press(SDLK_SPACE);
  EXPECT_TRUE(play.running());
  play.quit();
  EXPECT_FALSE(fileExists("GlobalSave.xml"));
}


// Alt+Return is the window's business: at a message and at a choice list with a highlighted
// entry, the story, its variables and the list stay as they were.
TEST(ScenarioPlay, AltReturnNeitherReadsOnNorTakesAChoice) {
  PlayDriver play;
  // score marks the progress: it is 1 at "First" and becomes 2 as soon as the story reads on, so
  // even an advance that left the message unchanged would show.
  writeGame("#variable score=1\n@First.\n#variable score=2\n" + std::string(kChoices));
  ASSERT_TRUE(play.start());
  play.press(SDLK_RETURN, KMOD_LALT);
  EXPECT_EQ(message(play), "First");
  EXPECT_EQ(entryNumber(dictionaryFind(play.scenario()->script->variables, "score", true)), 1);
  // The first Space goes to "Pick" and sets score to 2; the second opens the list.
  play.press(SDLK_SPACE);
  play.press(SDLK_SPACE);
  ASSERT_EQ(play.scenarioState(), stateChoice);
  play.press(SDLK_DOWN);
  play.press(SDLK_RETURN, KMOD_RALT);
  play.press(SDLK_RETURN, KMOD_LALT);
  EXPECT_EQ(play.scenarioState(), stateChoice);
  EXPECT_EQ(play.scenario()->choiceCursor, 0);
  EXPECT_EQ(messageBox(play)->lineCount, 3);
  EXPECT_EQ(choiceCount(play.scenario()->script), 3);
  EXPECT_EQ(entryNumber(dictionaryFind(play.scenario()->script->variables, "score", true)), 2);
  // A plain Return still takes the highlighted North, which shows that the list was left working
  // and not just displayed.
  play.press(SDLK_RETURN);
  EXPECT_EQ(message(play), "Went north");
}

// The last stop returns to a red background, so that loading the save made at "Alone" shows as a
// change back to blue.
const char* kClearedCharacter =
    "#bg red.bmp\n#chara green.bmp\n@With her.\n#bg blue.bmp\n@Alone.\n#bg red.bmp\n@Later.\n";

const char* chara(const PlayDriver& play) {
  LayerDefinitions* layers = scriptLayerDefinitions(play.scenario()->script);
  // Index 1 is the second definition in kLayers. The value is the picture name noted for the
  // layer, empty once it has been cleared.
  return textBufferData(layerValue(layers, 1));
}

// A background that clears the layers above it takes the character off the screen, and so
// out of the save: neither a slot nor the quick slot brings her back on loading.
TEST(ScenarioSave, ACharacterTheBackgroundClearedStaysClearedThroughASaveAndALoad) {
  const struct {
    const char* what;
    bool quick;
  } cases[] = {{"a slot of the menu", false}, {"the quick slot", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeGame(kClearedCharacter);
    if (c.quick) {
      writeFile("ta/Settings.xml",
                "<?xml version=\"1.0\"?>\n<Settings><Comforts><quickSave/></Comforts></Settings>\n");
    }
    PlayDriver play;
    ASSERT_TRUE(play.start());
    play.frames(2);
    ASSERT_EQ(play.screenPixel(620, 460), kGreen);
    play.press(SDLK_SPACE);
    play.frames(2);
    ASSERT_EQ(message(play), "Alone");
    EXPECT_EQ(play.screenPixel(620, 460), kBlue);
    EXPECT_STREQ(chara(play), "");
    const char* file = c.quick ? "QuickSave.xml" : "LocalSave00.xml";
    if (c.quick) {
      // F5 writes the quick slot and F9 further down loads it. In the other case useSlot goes
      // through the menu, with 0 to save and 1 to load.
      play.press(SDLK_F5);
    } else {
      ASSERT_TRUE(useSlot(play, 0, 0));
    }
    std::string saved = readFile(file);
    // The layer keeps its element in the save, with empty text.
    EXPECT_NE(saved.find("<layer name=\"chara\"></layer>"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("green.bmp"), std::string::npos) << saved;
    play.press(SDLK_SPACE);
    play.frames(2);
    ASSERT_EQ(message(play), "Later");
    if (c.quick) {
      play.press(SDLK_F9);
    } else {
      ASSERT_TRUE(useSlot(play, 1, 0));
    }
    play.frames(2);
    EXPECT_EQ(message(play), "Alone");
    EXPECT_EQ(play.screenPixel(5, 470), kBlue);
    EXPECT_EQ(play.screenPixel(620, 460), kBlue);
    EXPECT_EQ(play.windowPixel(620, 460), kBlue);
    play.quit();
    std::remove(file);
  }
}

// A save written before the notes followed the screen names the character beside the
// background, and loading it still shows her, as it always did.
TEST(ScenarioSave, AnOlderSaveThatNamesTheClearedCharacterStillShowsHer) {
  writeGame(kClearedCharacter);
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.press(SDLK_SPACE);
  ASSERT_TRUE(useSlot(play, 0, 0));
  std::string saved = readFile("LocalSave00.xml");
  const std::string empty = "<layer name=\"chara\"></layer>";
  size_t at = saved.find(empty);
  // The position must be valid before the replace below, which throws when it is given npos.
  ASSERT_NE(at, std::string::npos);
  writeFile("LocalSave00.xml", saved.replace(at, empty.size(),
                                             "<layer name=\"chara\">green.bmp</layer>"));
  play.press(SDLK_SPACE);
  ASSERT_TRUE(useSlot(play, 1, 0));
  play.frames(2);
  // The picture named in the file is shown even though the saved background is one that clears the
  // layers above it.
  EXPECT_EQ(play.screenPixel(620, 460), kGreen);
  EXPECT_STREQ(chara(play), "green.bmp");
}

// Only the layers above the clearing one in the manager's list lose their notes: a layer of
// the same priority defined before it lies below it and keeps its note, and a layer the
// manager never makes (priority 300) neither clears nor is cleared.
TEST(ScenarioSave, OnlyTheLayersAboveTheClearingOneLoseTheirNotes) {
  writeGame("");
  // From the bottom up the manager's list is chara (1), then under, bg and top, which share
  // priority 5 and keep their order in the file. Only top lies above bg.
  writeFile("ta/Layers.xml", R"(<?xml version="1.0"?>
<LayerList>
  <Layer><name>under</name><priority>5</priority>
    <x>0</x><y>0</y><width>640</width><height>480</height></Layer>
  <Layer><name>bg</name><isClearUpperLayer>true</isClearUpperLayer><priority>5</priority>
    <x>0</x><y>0</y><width>10</width><height>10</height></Layer>
  <Layer><name>chara</name><priority>1</priority>
    <x>600</x><y>440</y><width>40</width><height>40</height></Layer>
  <Layer><name>top</name><priority>5</priority>
    <x>0</x><y>0</y><width>640</width><height>480</height></Layer>
  <Layer><name>ghost</name><priority>300</priority>
    <x>0</x><y>0</y><width>640</width><height>480</height></Layer>
</LayerList>
)");
  // bg comes last, when the other layers already have their notes, so a note that is empty
  // afterwards was emptied by bg.
  writeFile("ta/start", "#under red.bmp\n#chara green.bmp\n#top green.bmp\n#ghost red.bmp\n"
                        "#bg blue.bmp\n@Here.\n");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  LayerDefinitions* layers = scriptLayerDefinitions(play.scenario()->script);
  EXPECT_STREQ(textBufferData(layerValue(layers, 0)), "red.bmp");    // under: same, earlier
  EXPECT_STREQ(textBufferData(layerValue(layers, 2)), "green.bmp");  // chara: lower priority
  EXPECT_STREQ(textBufferData(layerValue(layers, 3)), "");           // top: same, later
  EXPECT_STREQ(textBufferData(layerValue(layers, 4)), "red.bmp");    // ghost: no layer
  EXPECT_EQ(play.screenPixel(300, 300), kRed);  // under shows: top is gone from the screen too
}

// True when some pixel of the picture's rectangle is not the colour given: ink of text.
bool hasInk(const PlayDriver& play, int x, int y, int width, int height, Rgb colour) {
  for (int j = y; j < y + height; ++j) {
    for (int i = x; i < x + width; ++i) {
      // The comparison is exact, so the area must have a background of one plain colour. The right
      // and lower edges are left out: x 0 with width 200 reads columns 0 to 199.
      if (!(play.screenPixel(i, j) == colour)) return true;
    }
  }
  return false;
}

// A loop of 60,000 rounds after a choice goes far past the bounds of one advance. It goes on
// by itself a piece a frame, never waiting for a key: no frame after the click shows the old
// choices, the reader sees the picture the loop ends at with the stop after it, and the
// variables are the loop's whole work.
TEST(ScenarioLongLoop, GoesOnByItselfAndShowsOnlyTheStopItReaches) {
  // score is raised before it is tested, so the loop ends at exactly 60000. Each round draws the
  // character and then the background that clears her.
  writeGame(
      "#bg red.bmp\n@Pick.\n!\nOn,on\n!\n#label on\n#label loop\n#variable score=score+1\n"
      "#chara green.bmp\n#bg red.bmp\n#ifjamp score<60000,loop\n#bg blue.bmp\n@Done.\n");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  play.press(SDLK_SPACE);
  ASSERT_EQ(play.scenarioState(), stateChoice);
  play.frames(2);
  TextBox* box = messageBox(play);
  ASSERT_EQ(box->lineCount, 1);
  // The height is kept now because the box has no lines while the loop runs. The check for ink
  // that follows makes the later absence of ink meaningful.
  const int lineHeight = box->lines[0]->h;
  ASSERT_TRUE(hasInk(play, 0, 0, 200, lineHeight, kRed));
  play.click(10, lineMiddle(box, 0));
  int pieces = 0;
  // The limit of 1000 turns a loop that never ends into a failed check below instead of a hanging
  // test. The checks come before the frame, so the state right after the click is covered too.
  while (play.scenarioState() == stateAdvanceOn && pieces < 1000) {
    ++pieces;
    EXPECT_EQ(box->lineCount, 0);
    EXPECT_FALSE(hasInk(play, 0, 0, 200, lineHeight, kRed)) << "piece " << pieces;
    play.frames(1);
  }
  // At least two pieces prove that the work was spread over frames and not done in one advance.
  EXPECT_GE(pieces, 2);
  EXPECT_EQ(play.scenarioState(), stateWaitReader);
  EXPECT_EQ(message(play), "Done");
  EXPECT_EQ(entryNumber(dictionaryFind(play.scenario()->script->variables, "score", true)),
            60000);
  // The background cleared the character after every picture of hers, and blue came last.
  play.frames(2);
  EXPECT_EQ(play.windowPixel(5, 470), kBlue);
  EXPECT_EQ(play.windowPixel(620, 460), kBlue);
  EXPECT_TRUE(hasInk(play, 0, 0, 200, lineHeight, kBlue));
}

// The same long stretch before the first stop: the first picture is the stop it reaches, with
// no key pressed.
TEST(ScenarioLongLoop, ALongStretchBeforeTheFirstStopNeedsNoKey) {
  writeGame(
      "#label loop\n#variable score=score+1\n#bg red.bmp\n#ifjamp score<30000,loop\n"
      "#bg blue.bmp\n@First.\n");
  PlayDriver play;
  ASSERT_TRUE(play.start());
  // Only frames are run here, no keys. If the stop is already reached after start, the loop does
  // nothing.
  for (int i = 0; i < 1000 && play.scenarioState() == stateAdvanceOn; ++i) play.frames(1);
  EXPECT_EQ(message(play), "First");
  play.frames(2);
  EXPECT_EQ(play.windowPixel(5, 470), kBlue);
}

}  // namespace
